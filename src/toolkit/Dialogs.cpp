/*
 * Puts up the program's message, question, input, file, colour and font dialogs, and runs its own
 * modal dialogs, through one replaceable object. Callers fetch that object from
 * TDialogs::instance(), which gives the installed replacement or else the Qt implementation. Three
 * implementations stand here: one shows real Qt dialogs, one takes its answers from queues and
 * handlers while recording each request, and one writes to standard error and declines. They share
 * the same cancel conventions, so calling code works unchanged with each of them.
 */
#include "Dialogs.h"

#include "Font.h"
#include "FontDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

namespace {

// "Control Project|*.cp" becomes "Control Project (*.cp)".
QString QtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Parts are taken in pairs, so "A|*.a|B|*.b;*.c" gives "A (*.a);;B (*.b *.c)". A last part
    // without a partner is dropped, and an empty filter gives an empty string.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        entries << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')));
    return entries.join(QStringLiteral(";;"));
}

QString WithDefaultExt(QString name, const QString &ext)
{
    // An empty name means cancelled and has to stay empty; adding an extension would turn it into
    // a file name. A name with a suffix of its own keeps it: with "cp", "plan" becomes "plan.cp"
    // but "plan.txt" stays.
    if (!name.isEmpty() && !ext.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += QLatin1Char('.') + ext;
    return name;
}

// Where a file dialog opens: the folder, with the preset name in it if there is one.
QString StartPath(const TFileDialogOptions &o)
{
    return o.FileName.isEmpty() ? o.InitialDir : QDir(o.InitialDir).filePath(o.FileName);
}

QWidget *DialogParent()
{
    // Null when no window of the program is active; the dialog then opens without a parent.
    return QApplication::activeWindow();
}

class TQtDialogs final : public TDialogs
{
public:
    void ShowMessage(const QString &text) override
    {
        QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok, DialogParent());
        box.exec();
    }

    void ShowError(const QString &text) override
    {
        QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok, DialogParent());
        box.exec();
    }

    TModalResult MessageDlg(const QString &text, TMsgDlgType type, const QList<TMsgDlgBtn> &buttons) override
    {
        static const QMap<TMsgDlgType, QMessageBox::Icon> icons = {
            {TMsgDlgType::mtWarning, QMessageBox::Warning},
            {TMsgDlgType::mtError, QMessageBox::Critical},
            {TMsgDlgType::mtInformation, QMessageBox::Information},
            {TMsgDlgType::mtConfirmation, QMessageBox::Question},
            {TMsgDlgType::mtCustom, QMessageBox::NoIcon},
        };
        QMessageBox box(icons.value(type), QApplication::applicationName(), text, QMessageBox::NoButton, DialogParent());
        // Remembers which result each button stands for, since the box reports its answer as a
        // button pointer.
        QMap<QAbstractButton *, TModalResult> results;
        for (TMsgDlgBtn b : buttons) {
            switch (b) {
            case mbYes: results[box.addButton(QMessageBox::Yes)] = TModalResult::mrYes; break;
            case mbNo: results[box.addButton(QMessageBox::No)] = TModalResult::mrNo; break;
            case mbOK: results[box.addButton(QMessageBox::Ok)] = TModalResult::mrOk; break;
            case mbCancel: results[box.addButton(QMessageBox::Cancel)] = TModalResult::mrCancel; break;
            }
        }
        box.exec();
        // A button that is not in the map, or none at all, counts as Cancel. That covers an empty
        // button list, where Qt adds an OK button by itself.
        return results.value(box.clickedButton(), TModalResult::mrCancel);
    }

    QString InputBox(const QString &caption, const QString &prompt, const QString &preset) override
    {
        bool ok = false;
        const QString text = QInputDialog::getText(DialogParent(), caption, prompt, QLineEdit::Normal, preset, &ok);
        // Cancelling and accepting the untouched preset look the same to the caller; InputQuery
        // tells them apart.
        return ok ? text : preset;
    }

    std::optional<QString> InputQuery(const QString &caption, const QString &prompt, const QString &preset) override
    {
        bool ok = false;
        const QString text = QInputDialog::getText(DialogParent(), caption, prompt, QLineEdit::Normal, preset, &ok);
        // An accepted empty text is still a value, distinct from the nullopt of a cancelled box.
        return ok ? std::optional<QString>(text) : std::nullopt;
    }

    bool ChooseColor(TColor &color) override
    {
        const QColor chosen = QColorDialog::getColor(ColorToQColor(color), DialogParent());
        // Qt reports a cancelled colour dialog as an invalid colour; the caller's colour is then
        // left as it was.
        if (!chosen.isValid())
            return false;
        color = QColorToColor(chosen);
        return true;
    }

    bool ChooseFont(TFont &font) override
    {
        TFontDialog dialog(font, DialogParent());
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // The dialog writes to the font only here, after OK, so a cancelled dialog leaves it
        // untouched.
        dialog.ChosenFont(font);
        return true;
    }

    QString OpenFileName(const TFileDialogOptions &o) override
    {
        return QFileDialog::getOpenFileName(DialogParent(), o.Title, StartPath(o), QtFilter(o.Filter));
    }

    QString SaveFileName(const TFileDialogOptions &o) override
    {
        QFileDialog dialog(DialogParent(), o.Title, StartPath(o), QtFilter(o.Filter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(o.DefaultExt);
        // The Qt option is the negative of ours, hence the inversion.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !o.OverwritePrompt);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        // Completes a name that came back from the dialog still without a suffix.
        return WithDefaultExt(dialog.selectedFiles().first(), o.DefaultExt);
    }

    int Exec(QDialog &dialog) override { return dialog.exec(); }
};

// Null stands for the Qt dialogs. The object is not owned and must outlive its installation.
TDialogs *g_installed = nullptr;

} // namespace

TDialogs &TDialogs::instance()
{
    // Looked up on every call, so an install takes effect from the next instance() on; a reference
    // fetched earlier still points to the former object.
    return g_installed ? *g_installed : desktop();
}

TDialogs &TDialogs::desktop()
{
    static TQtDialogs qtDialogs;
    return qtDialogs;
}

void TDialogs::install(TDialogs *dialogs)
{
    // The former pointer is overwritten, not stacked, so a later nullptr leads to the Qt dialogs
    // and not to an earlier replacement.
    g_installed = dialogs;
}

QStringList TScriptedDialogs::texts(const QString &kind) const
{
    QStringList result;
    for (const Shown &s : History)
        if (s.Kind == kind)
            result << s.Text;
    return result;
}

void TScriptedDialogs::ShowMessage(const QString &text)
{
    History.append({QStringLiteral("message"), text});
}

void TScriptedDialogs::ShowError(const QString &text)
{
    History.append({QStringLiteral("error"), text});
}

TModalResult TScriptedDialogs::MessageDlg(const QString &text, TMsgDlgType, const QList<TMsgDlgBtn> &)
{
    // Recorded before an answer is sought, so a question with no scripted answer shows up in
    // History too. The answer is not checked against the buttons offered.
    History.append({QStringLiteral("confirm"), text});
    return ConfirmAnswers.isEmpty() ? TModalResult::mrCancel : ConfirmAnswers.takeFirst();
}

QString TScriptedDialogs::InputBox(const QString &caption, const QString &prompt, const QString &preset)
{
    History.append({QStringLiteral("input"), caption + QLatin1Char('\n') + prompt + QLatin1Char('\n') + preset});
    if (InputAnswers.isEmpty())
        return preset;
    // A nullopt entry is used up like any other answer, so one cancelled box can be scripted
    // between two answered ones.
    const std::optional<QString> answer = InputAnswers.takeFirst();
    return answer ? *answer : preset;
}

std::optional<QString> TScriptedDialogs::InputQuery(const QString &caption, const QString &prompt,
                                                    const QString &preset)
{
    History.append({QStringLiteral("input"), caption + QLatin1Char('\n') + prompt + QLatin1Char('\n') + preset});
    return InputAnswers.isEmpty() ? std::nullopt : InputAnswers.takeFirst();
}

bool TScriptedDialogs::ChooseColor(TColor &color)
{
    // Records the colour passed in, not the answer, as hexadecimal without leading zeros: 255 is
    // logged as "ff".
    History.append({QStringLiteral("color"), QString::number(quint32(color), 16)});
    if (ColorAnswers.isEmpty())
        return false;
    const std::optional<TColor> answer = ColorAnswers.takeFirst();
    if (!answer)
        return false;
    color = *answer;
    return true;
}

bool TScriptedDialogs::ChooseFont(TFont &font)
{
    History.append({QStringLiteral("font"), font.Name()});
    // The handler edits the caller's font directly, and its return value stands for OK or Cancel.
    return FontHandler ? FontHandler(font) : false;
}

QString TScriptedDialogs::OpenFileName(const TFileDialogOptions &options)
{
    History.append({QStringLiteral("open"), options.Filter});
    FileDialogs.append(options);
    // Open and save dialogs draw on the same FileAnswers queue, so answers must be listed in the
    // order the dialogs come up.
    return FileAnswers.isEmpty() ? QString() : FileAnswers.takeFirst();
}

QString TScriptedDialogs::SaveFileName(const TFileDialogOptions &options)
{
    History.append({QStringLiteral("save"), options.Filter});
    FileDialogs.append(options);
    // The extension is completed as in the Qt version, so a scripted "plan" with "cp" is returned
    // as "plan.cp".
    return FileAnswers.isEmpty() ? QString() : WithDefaultExt(FileAnswers.takeFirst(), options.DefaultExt);
}

int TScriptedDialogs::Exec(QDialog &dialog)
{
    History.append({QStringLiteral("exec"), dialog.windowTitle()});
    // The dialog itself is not run; the handler receives it to work on and supplies the result
    // code.
    return ExecHandler ? ExecHandler(dialog) : int(QDialog::Rejected);
}

void TConsoleDialogs::ShowMessage(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

void TConsoleDialogs::ShowError(const QString &text)
{
    std::fprintf(stderr, "error: %s\n", qPrintable(text));
}

TModalResult TConsoleDialogs::MessageDlg(const QString &text, TMsgDlgType, const QList<TMsgDlgBtn> &buttons)
{
    // The position of No in the list does not matter. A box offering only OK is answered mrCancel,
    // though it has no such button.
    const TModalResult answer = buttons.contains(mbNo) ? TModalResult::mrNo : TModalResult::mrCancel;
    std::fprintf(stderr, "%s (%s)\n", qPrintable(text), answer == TModalResult::mrNo ? "No" : "Cancel");
    return answer;
}

QString TConsoleDialogs::InputBox(const QString &, const QString &, const QString &preset)
{
    // The same result as a cancelled Qt input box.
    return preset;
}

std::optional<QString> TConsoleDialogs::InputQuery(const QString &, const QString &, const QString &)
{
    return std::nullopt;
}

bool TConsoleDialogs::ChooseColor(TColor &)
{
    return false;
}

bool TConsoleDialogs::ChooseFont(TFont &)
{
    return false;
}

QString TConsoleDialogs::OpenFileName(const TFileDialogOptions &)
{
    return {};
}

QString TConsoleDialogs::SaveFileName(const TFileDialogOptions &)
{
    return {};
}

int TConsoleDialogs::Exec(QDialog &)
{
    // The dialog is never shown, and the caller sees it as cancelled.
    return QDialog::Rejected;
}
