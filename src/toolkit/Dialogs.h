#pragma once

#include "Color.h"

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QDialog;
class TFont;

enum class TModalResult { mrNone, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrYes, mrNo };

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn { mbYes = 0x1, mbNo = 0x2, mbOK = 0x4, mbCancel = 0x8 };
Q_DECLARE_FLAGS(TMsgDlgButtons, TMsgDlgBtn)
Q_DECLARE_OPERATORS_FOR_FLAGS(TMsgDlgButtons)

struct TFileDialogOptions
{
    QString Title;
    QString Filter;      // "Description|*.ext" pairs separated by '|'
    QString DefaultExt;  // without the dot
    QString InitialDir;
    QString FileName;    // preset in InitialDir, without a directory
    bool OverwritePrompt = false;
};

// Every message, question, input box, file, colour and font dialog and every
// modal run of our own dialogs goes through here, so that tests can answer
// them without a modal loop. The station uses the Qt dialogs.
class TDialogs
{
public:
    virtual ~TDialogs() = default;

    static TDialogs &instance();
    // Installs a replacement (not owned); nullptr brings back the Qt dialogs.
    static void install(TDialogs *dialogs);
    // The Qt dialogs, whatever is installed.
    static TDialogs &desktop();

    virtual void ShowMessage(const QString &text) = 0;
    // The error box that reports a command that failed.
    virtual void ShowError(const QString &text) = 0;
    // A confirmation box with the given buttons in the given order.
    virtual TModalResult MessageDlg(const QString &text, TMsgDlgType type,
                                    const QList<TMsgDlgBtn> &buttons) = 0;
    // Gives the edited text, or `preset` when cancelled.
    virtual QString InputBox(const QString &caption, const QString &prompt,
                             const QString &preset) = 0;
    // The edited text, or nothing when cancelled.
    virtual std::optional<QString> InputQuery(const QString &caption, const QString &prompt,
                                              const QString &preset) = 0;
    virtual bool ChooseColor(TColor &color) = 0;
    virtual bool ChooseFont(TFont &font) = 0;
    // Empty when cancelled.
    virtual QString OpenFileName(const TFileDialogOptions &options) = 0;
    virtual QString SaveFileName(const TFileDialogOptions &options) = 0;
    // Runs one of our own dialogs modally and gives its QDialog result code.
    virtual int Exec(QDialog &dialog) = 0;
};

// Dialogs that answer from scripts and record what they were shown.
class TScriptedDialogs : public TDialogs
{
public:
    struct Shown
    {
        QString Kind;  // "message", "error", "confirm", "input", "color", "font", "open", "save", "exec"
        QString Text;
    };

    QList<Shown> History;
    // What every open and save dialog was asked for, in order.
    QList<TFileDialogOptions> FileDialogs;
    QList<TModalResult> ConfirmAnswers;               // empty: mrCancel
    QList<std::optional<QString>> InputAnswers;       // nullopt or empty list: cancelled
    QList<std::optional<TColor>> ColorAnswers;        // nullopt or empty list: cancelled
    QStringList FileAnswers;                          // empty text or empty list: cancelled
    std::function<int(QDialog &)> ExecHandler;        // unset: rejected
    std::function<bool(TFont &)> FontHandler;         // unset: cancelled

    QStringList texts(const QString &kind) const;
    QString lastText() const { return History.isEmpty() ? QString() : History.last().Text; }

    void ShowMessage(const QString &text) override;
    void ShowError(const QString &text) override;
    TModalResult MessageDlg(const QString &text, TMsgDlgType type,
                            const QList<TMsgDlgBtn> &buttons) override;
    QString InputBox(const QString &caption, const QString &prompt, const QString &preset) override;
    // Takes its answer from InputAnswers as well: nullopt or none left is Cancel.
    std::optional<QString> InputQuery(const QString &caption, const QString &prompt,
                                      const QString &preset) override;
    bool ChooseColor(TColor &color) override;
    bool ChooseFont(TFont &font) override;
    QString OpenFileName(const TFileDialogOptions &options) override;
    QString SaveFileName(const TFileDialogOptions &options) override;
    int Exec(QDialog &dialog) override;
};

// For a station that runs unattended: every message goes to standard error,
// every question is answered No (or Cancel when there is no No), every other
// dialog is cancelled. Nothing waits for a user.
class TConsoleDialogs : public TDialogs
{
public:
    void ShowMessage(const QString &text) override;
    void ShowError(const QString &text) override;
    TModalResult MessageDlg(const QString &text, TMsgDlgType type, const QList<TMsgDlgBtn> &buttons) override;
    QString InputBox(const QString &caption, const QString &prompt, const QString &preset) override;
    std::optional<QString> InputQuery(const QString &caption, const QString &prompt,
                                      const QString &preset) override;
    bool ChooseColor(TColor &color) override;
    bool ChooseFont(TFont &font) override;
    QString OpenFileName(const TFileDialogOptions &options) override;
    QString SaveFileName(const TFileDialogOptions &options) override;
    int Exec(QDialog &dialog) override;
};

// Installs scripted dialogs for the lifetime of the object.
class TScopedScriptedDialogs : public TScriptedDialogs
{
public:
    TScopedScriptedDialogs() { TDialogs::install(this); }
    ~TScopedScriptedDialogs() override { TDialogs::install(nullptr); }
};
