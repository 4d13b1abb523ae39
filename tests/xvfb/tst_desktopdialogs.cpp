#include "FindControl.h"
#include "StationTest.h"
#include "rooms/CRForm.h"
#include "rooms/CreateCRDlg.h"
#include "rooms/IndicatorEditForm.h"
#include "rooms/LinesEditForm.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QDataStream>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontDialog>
#include <QIntValidator>
#include <QLineEdit>
#include <QListView>
#include <QMetaEnum>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

// The station's own questions are scripted; the colour and font dialogs are
// the desktop's.
class TDesktopChoiceDialogs : public TScriptedDialogs
{
public:
    TDesktopChoiceDialogs() { TDialogs::install(this); }
    ~TDesktopChoiceDialogs() override { TDialogs::install(nullptr); }
    bool ChooseColor(TColor &color) override { return TDialogs::desktop().ChooseColor(color); }
    bool ChooseFont(TFont &font) override { return TDialogs::desktop().ChooseFont(font); }
};

void typeInto(QLineEdit *edit, const QString &text)
{
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}

// A click on the page's tab.
void showPage(TIndicatorEditForm &dialog, int page)
{
    const QTabWidget *pageControl = FindControl<QTabWidget>(dialog, "PageControl");
    QTabBar *tabs = pageControl->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier,
                      tabs->tabRect(pageControl->indexOf(dialog.Sheet(page))).center());
}

void clickOk(QDialog &dialog)
{
    if (auto *buttons = dialog.findChild<QDialogButtonBox *>())
        if (QPushButton *ok = buttons->button(QDialogButtonBox::Ok))
            QTest::mouseClick(ok, Qt::LeftButton);
}

// The colour dialog's text field for the colour's HTML name: the one line
// edit that is no spin box's.
QLineEdit *htmlField(QColorDialog &dialog)
{
    for (QLineEdit *edit : dialog.findChildren<QLineEdit *>())
        if (!qobject_cast<QSpinBox *>(edit->parentWidget()))
            return edit;
    return nullptr;
}

// The font dialog's size field: the edit that takes whole numbers only.
QLineEdit *sizeField(QFontDialog &dialog)
{
    for (QLineEdit *edit : dialog.findChildren<QLineEdit *>())
        if (qobject_cast<const QIntValidator *>(edit->validator()))
            return edit;
    return nullptr;
}

// Clicks the item of the font dialog's lists (families, styles, sizes)
// that reads `text`, scrolled into view first.
bool pickListItem(QFontDialog &dialog, const QString &text)
{
    for (QListView *list : dialog.findChildren<QListView *>()) {
        QAbstractItemModel *model = list->model();
        const QModelIndexList found = model->match(model->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
        if (found.isEmpty())
            continue;
        list->scrollTo(found.first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(found.first()).center());
        return list->currentIndex() == found.first();
    }
    return false;
}

// What a colour dialog showed when it came up; the HTML name typed, Return.
struct TColourAnswer
{
    bool Seen = false;
    QColor Opened;
};

// The value of one property in a component stream, by its full name:
// integers as int, strings and identifiers as QString, sets as QStringList;
// invalid when the stream does not hold it.
QVariant storedValue(const QByteArray &stream, const QByteArray &name)
{
    const QByteArray key = char(name.size()) + name;
    const qsizetype at = stream.indexOf(key);
    if (at < 0)
        return {};
    QDataStream in(stream.mid(at + key.size()));
    in.setByteOrder(QDataStream::LittleEndian);
    quint8 type = 0;
    in >> type;
    const auto shortString = [&in] {
        quint8 length = 0;
        in >> length;
        QByteArray text(length, '\0');
        in.readRawData(text.data(), length);
        return QString::fromLatin1(text);
    };
    switch (type) {
    case 2: { qint8 v = 0; in >> v; return int(v); }
    case 3: { qint16 v = 0; in >> v; return int(v); }
    case 4: { qint32 v = 0; in >> v; return int(v); }
    case 6:
    case 7: return shortString();
    case 11: {
        QStringList items;
        for (QString item = shortString(); !item.isEmpty(); item = shortString())
            items << item;
        return items;
    }
    default: return QStringLiteral("value of type %1").arg(type);
    }
}

TFont *fontNamed(const TBaseIndicator &instrument, const char *name)
{
    return qobject_cast<TFont *>(instrument.property(name).value<QObject *>());
}

} // namespace

// The desktop's own colour and font dialogs on a virtual X display (this
// program runs under xvfb-run with the xcb platform), reached through the
// station as the operator reaches them and answered with keys and clicks as
// a user answers them. Scripted stand-ins of these dialogs once hid that
// every font the real one returned became one pixel high.
class TestDesktopDialogs : public TStationTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fontChosenInTheDesktopDialog_data();
    void fontChosenInTheDesktopDialog();
    void colourChosenInTheDesktopDialog_data();
    void colourChosenInTheDesktopDialog();

private:
    void openProperties(TCRForm *room, TBaseIndicator *instrument);
    void giveHeader(TCRForm *room, TBaseIndicator *instrument, const QString &header);
    QByteArray savedProject(const QString &name);
    template <typename T>
    void whenShown(std::function<void(T &)> answer);
    void answerColour(const QString &html, TColourAnswer &seen);

    std::unique_ptr<TDesktopChoiceDialogs> m_choices;
    // The answers still waiting for their window; a failed row leaves none behind.
    std::unique_ptr<QObject> m_waiting;
};

void TestDesktopDialogs::initTestCase()
{
    // The stand-ins of the offscreen platform would prove nothing here.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

void TestDesktopDialogs::init()
{
    startStation();
    // Over the scripted dialogs of the fixture, for as long as the test runs.
    m_choices = std::make_unique<TDesktopChoiceDialogs>();
    m_waiting = std::make_unique<QObject>();
    // The new-room dialog takes its proposed name; our dialogs run modally
    // as the station runs them.
    m_choices->ExecHandler = [](QDialog &dialog) {
        return qobject_cast<TCreateCRDlg *>(&dialog) ? int(QDialog::Accepted) : dialog.exec();
    };
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    QTest::mouseClick(FindControl<QToolButton>(*m_main, "ToolButton11"), Qt::LeftButton);
}

void TestDesktopDialogs::cleanup()
{
    m_waiting.reset();
    m_choices.reset();
    stopStation();
}

// A right click on the instrument, "&Свойства" in the pop-up menu; returns
// once the properties dialog has closed.
void TestDesktopDialogs::openProperties(TCRForm *room, TBaseIndicator *instrument)
{
    // No window manager gives the room the focus back after a dialog, as
    // the user's click on it would.
    room->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(room));
    const QPoint centre = instrument->geometry().center();
    QTest::mouseClick(room->Client(), Qt::RightButton, Qt::NoModifier, centre);
    QMenu *menu = FindControl<QMenu>(*room, "PopupMenu");
    QTRY_VERIFY(menu->isVisible());
    QAction *properties = menu->actions().first();
    QCOMPARE(properties->text(), QStringLiteral("&Свойства"));
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(properties).center());
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

// Runs `answer` once the next modal window of kind T is active, as a user
// who waits for it; the window is closed afterwards whatever the answer did,
// so that no modal loop outlives a failed step.
template <typename T>
void TestDesktopDialogs::whenShown(std::function<void(T &)> answer)
{
    auto *poll = new QTimer(m_waiting.get());
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        QPointer<T> dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        if (QTest::qWaitForWindowActive(dialog))
            answer(*dialog);
        if (dialog && dialog->isVisible())
            dialog->reject();
    });
    poll->start(20);
}

void TestDesktopDialogs::answerColour(const QString &html, TColourAnswer &seen)
{
    whenShown<QColorDialog>([html, &seen](QColorDialog &dialog) {
        seen.Seen = true;
        seen.Opened = dialog.currentColor();
        if (QLineEdit *field = htmlField(dialog)) {
            typeInto(field, html);
            QTest::keyClick(field, Qt::Key_Return);
        }
    });
}

// The header typed into the properties dialog and, where the instrument
// has a scale, four graduations; OK.
void TestDesktopDialogs::giveHeader(TCRForm *room, TBaseIndicator *instrument, const QString &header)
{
    whenShown<TIndicatorEditForm>([&](TIndicatorEditForm &dialog) {
        typeInto(FindControl<QLineEdit>(dialog, "HeaderEdit"), header);
        if (dialog.PageShown(TIndicatorEditForm::AxisPage)) {
            showPage(dialog, TIndicatorEditForm::AxisPage);
            typeInto(FindControl<QSpinBox>(dialog, "GradEdit")->findChild<QLineEdit *>(), QStringLiteral("4"));
        }
        QTest::mouseClick(FindControl<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
    });
    openProperties(room, instrument);
    QCOMPARE(instrument->Header(), header);
}

QByteArray TestDesktopDialogs::savedProject(const QString &name)
{
    const QString path = m_dir->filePath(name);
    m_choices->FileAnswers = {path};
    FindControl<QAction>(*m_main, "SaveAs")->trigger();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A bar with a header and a label: the font button of the properties
// dialog, the desktop's font dialog answered with OK as it came up, or after
// another family, style or size was picked and a colour chosen through its
// colour button; the properties dialog's OK. What the user left alone stays
// as it was: the stored name (a font the desktop lacks), the regular style,
// the pixel height; the saved project holds exactly what the instrument has.
void TestDesktopDialogs::fontChosenInTheDesktopDialog_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("font");
    // What the user picks in the font dialog; empty or 0: nothing.
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("styleItem");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("colour");
    // The font the instrument has then.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("style");
    QTest::addColumn<int>("height");
    QTest::addColumn<quint32>("color");

    using F = TIndicatorEditForm;
    const QString stored = QStringLiteral("MS Sans Serif");
    const QStringList regular;
    QTest::newRow("header font, OK as it came")
        << 2 << int(F::HeaderPage) << "HeadFontBtn" << QByteArray("Font")
        << QString() << QString() << 0 << QString() << stored << regular << -11 << quint32(clWindowText);
    QTest::newRow("header font, 14 points in #204060")
        << 2 << int(F::HeaderPage) << "HeadFontBtn" << QByteArray("Font")
        << QString() << QString() << 14 << "#204060" << stored << regular << -19 << quint32(0x604020);
    QTest::newRow("header font, DejaVu Serif Bold")
        << 2 << int(F::HeaderPage) << "HeadFontBtn" << QByteArray("Font")
        << "DejaVu Serif" << "Bold" << 0 << QString() << "DejaVu Serif" << QStringList{"fsBold"} << -11 << quint32(clWindowText);
    QTest::newRow("axis font, OK as it came")
        << 2 << int(F::AxisPage) << "AxisFontSBtn" << QByteArray("AxisFont")
        << QString() << QString() << 0 << QString() << stored << regular << -11 << quint32(clWindowText);
    QTest::newRow("axis font, 10 points in #123456")
        << 2 << int(F::AxisPage) << "AxisFontSBtn" << QByteArray("AxisFont")
        << QString() << QString() << 10 << "#123456" << stored << regular << -13 << quint32(0x563412);
    QTest::newRow("number font, OK as it came")
        << 1 << int(F::ViewPage) << "LabelFontSBtn" << QByteArray("LabelFont")
        << QString() << QString() << 0 << QString() << stored << regular << -11 << quint32(clWindowText);
    QTest::newRow("number font, 20 points oblique in #0a0b0c")
        << 1 << int(F::ViewPage) << "LabelFontSBtn" << QByteArray("LabelFont")
        << QString() << "Oblique" << 20 << "#0a0b0c" << stored << QStringList{"fsItalic"} << -27 << quint32(0x0c0b0a);
    QTest::newRow("numeric edit's font, 12 points in #102030")
        << 6 << int(F::ViewPage) << "LabelFontSBtn" << QByteArray("EditFont")
        << QString() << QString() << 12 << "#102030" << stored << regular << -16 << quint32(0x302010);
    QTest::newRow("pointer meter's axis font, OK as it came")
        << 7 << int(F::AxisPage) << "AxisFontSBtn" << QByteArray("AxisFont")
        << QString() << QString() << 0 << QString() << stored << regular << -11 << quint32(clWindowText);
    QTest::newRow("recorder's axis font, 9 points")
        << 11 << int(F::AxisPage) << "AxisFontSBtn" << QByteArray("AxisFont")
        << QString() << QString() << 9 << QString() << stored << regular << -12 << quint32(clWindowText);
}

void TestDesktopDialogs::fontChosenInTheDesktopDialog()
{
    QFETCH(int, tag);
    QFETCH(int, page);
    QFETCH(QString, button);
    QFETCH(QByteArray, font);
    QFETCH(QString, family);
    QFETCH(QString, styleItem);
    QFETCH(int, size);
    QFETCH(QString, colour);
    QFETCH(QString, name);
    QFETCH(QStringList, style);
    QFETCH(int, height);
    QFETCH(quint32, color);
    const bool untouched = family.isEmpty() && styleItem.isEmpty() && size == 0 && colour.isEmpty();

    TCRForm *room = newRoom();
    QVERIFY(room);
    TBaseIndicator *instrument = placeWithTool(room, tag, {30, 30});
    QVERIFY(instrument);
    giveHeader(room, instrument, QStringLiteral("Pressure"));
    QVERIFY(instrument->HeaderShown());
    TFont *chosen = fontNamed(*instrument, font);
    QVERIFY(chosen);
    QCOMPARE(chosen->Height(), -11);
    const QString drawnFamily = QFontInfo(chosen->toQFont()).family();
    const QByteArray savedBefore = savedProject(QStringLiteral("before.cp"));
    QVERIFY(!savedBefore.isEmpty());
    // Saving left the room in control mode; the properties are edited in edit mode.
    FindControl<QAction>(*room, "Edit1")->trigger();
    const QImage before = instrument->Image();

    QFont opened;
    bool fontShown = false;
    QStringList missed;
    TColourAnswer colourSeen;
    bool propertiesShown = false;
    QRect propertiesAt;
    whenShown<TIndicatorEditForm>([&](TIndicatorEditForm &dialog) {
        propertiesShown = true;
        propertiesAt = dialog.frameGeometry();
        showPage(dialog, page);
        whenShown<QFontDialog>([&](QFontDialog &fonts) {
            fontShown = true;
            opened = fonts.currentFont();
            // The family first: picking one fills the style list anew.
            for (const QString &item : {family, styleItem})
                if (!item.isEmpty() && !pickListItem(fonts, item))
                    missed << item;
            if (size != 0) {
                if (QLineEdit *field = sizeField(fonts))
                    typeInto(field, QString::number(size));
                else
                    missed << QStringLiteral("the size field");
            }
            if (!colour.isEmpty()) {
                if (auto *colourButton = fonts.findChild<QPushButton *>(QStringLiteral("ColorBtn"))) {
                    answerColour(colour, colourSeen);
                    QTest::mouseClick(colourButton, Qt::LeftButton);
                } else {
                    missed << QStringLiteral("the colour button");
                }
            }
            clickOk(fonts);
        });
        QTest::mouseClick(FindControl<QPushButton>(dialog, qPrintable(button)), Qt::LeftButton);
        QTest::mouseClick(FindControl<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
    });
    openProperties(room, instrument);
    QVERIFY(propertiesShown);
    QVERIFY(fontShown);
    QCOMPARE(missed, QStringList());
    // In the middle of the screen, not over the room.
    const QPoint offset = propertiesAt.center() - room->screen()->availableGeometry().center();
    QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));

    // The dialog came up with the instrument's font: its family as the
    // desktop draws it, 8 points (11 pixels at 96 dpi), regular.
    QCOMPARE(opened.family(), drawnFamily);
    QCOMPARE(opened.pointSize(), 8);
    QVERIFY(!opened.bold());
    QVERIFY(!opened.italic());
    if (!colour.isEmpty()) {
        QVERIFY(colourSeen.Seen);
        QCOMPARE(colourSeen.Opened, ColorToQColor(clWindowText));
    }

    const auto styles = QMetaEnum::fromType<TFont::TFontStyles>();
    QCOMPARE(chosen->Height(), height);
    QCOMPARE(chosen->Name(), name);
    QCOMPARE(int(chosen->Style()), style.isEmpty() ? 0 : styles.keysToValue(style.join(QLatin1Char('|')).toLatin1()));
    QCOMPARE(chosen->Charset(), DEFAULT_CHARSET);
    QCOMPARE(quint32(chosen->Color()), color);
    QVERIFY(instrument->HeaderShown());

    if (!colour.isEmpty()) {
        // The room shows the text in the chosen colour (glyphs without grey
        // edges) once its frame is taken anew, which a busy machine may delay.
        const auto inked = [&] {
            const QImage picture =
                room->Client()->Image().copy(instrument->geometry()).convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    if (picture.pixel(x, y) == QColor(colour).rgb())
                        return true;
            return false;
        };
        QTRY_VERIFY(inked());
    }

    const QByteArray saved = savedProject(QStringLiteral("after.cp"));
    if (untouched) {
        // Nothing chosen, nothing changed: the same picture, the same file.
        QCOMPARE(instrument->Image(), before);
        QCOMPARE(saved, savedBefore);
    } else {
        QCOMPARE(storedValue(saved, font + ".Height"), QVariant(height));
        QCOMPARE(storedValue(saved, font + ".Name"), QVariant(name));
        QCOMPARE(storedValue(saved, font + ".Style"), QVariant(style));
        // A colour with a name is stored by its name.
        const QVariant storedColor = color == clWindowText ? QVariant(QStringLiteral("clWindowText")) : QVariant(int(color));
        QCOMPARE(storedValue(saved, font + ".Color"), storedColor);
    }
}

// Every colour the station asks for through the desktop's colour dialog:
// the dialog comes up with the colour it changes, takes a new one typed as
// its HTML name, and that colour arrives exactly where it was asked for.
void TestDesktopDialogs::colourChosenInTheDesktopDialog_data()
{
    QTest::addColumn<int>("tag");            // 0: the room itself
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("button");     // of the properties dialog
    QTest::addColumn<QString>("linesButton"); // of the lines dialog, empty: none
    QTest::addColumn<QByteArray>("property");

    using F = TIndicatorEditForm;
    QTest::newRow("room") << 0 << 0 << QString() << QString() << QByteArray("Color");
    QTest::newRow("bar background") << 2 << int(F::ViewPage) << "ColorSBtn" << QString() << QByteArray("Color");
    QTest::newRow("bar") << 2 << int(F::ViewPage) << "IndicatorSBtn" << QString() << QByteArray("BarColor");
    QTest::newRow("bar upper limit") << 2 << int(F::LimitPage) << "UpColorBitBtn" << QString() << QByteArray("UpLColor");
    QTest::newRow("bar upper limit square") << 2 << int(F::LimitPage) << "UpShape" << QString() << QByteArray("UpLColor");
    QTest::newRow("bar lower limit") << 2 << int(F::LimitPage) << "LowColorBitBtn" << QString() << QByteArray("LowLColor");
    QTest::newRow("bar lower limit square") << 2 << int(F::LimitPage) << "LowShape" << QString() << QByteArray("LowLColor");
    QTest::newRow("pointer meter's pointer") << 7 << int(F::ViewPage) << "IndicatorSBtn" << QString() << QByteArray("ArrowColor");
    QTest::newRow("label background") << 1 << int(F::ViewPage) << "ColorSBtn" << QString() << QByteArray("Color");
    QTest::newRow("recorder background") << 11 << int(F::GraphPage) << "FonColorSBtn" << QString() << QByteArray("FonColor");
    QTest::newRow("recorder grid") << 11 << int(F::GraphPage) << "GridColorBtn" << QString() << QByteArray("GridColor");
    QTest::newRow("lines dialog, line") << 11 << int(F::GraphPage) << "EditLinesBitBtn" << "BitBtn3" << QByteArray("LineColor");
    QTest::newRow("lines dialog, background") << 11 << int(F::GraphPage) << "EditLinesBitBtn" << "BitBtn4" << QByteArray("FonColor");
    QTest::newRow("lines dialog, grid") << 11 << int(F::GraphPage) << "EditLinesBitBtn" << "BitBtn8" << QByteArray("GridColor");
}

void TestDesktopDialogs::colourChosenInTheDesktopDialog()
{
    QFETCH(int, tag);
    QFETCH(int, page);
    QFETCH(QString, button);
    QFETCH(QString, linesButton);
    QFETCH(QByteArray, property);
    const TColor chosen = ColorFromValue(0x563412);

    TCRForm *room = newRoom();
    QVERIFY(room);
    TBaseIndicator *instrument = tag ? placeWithTool(room, tag, {30, 30}) : nullptr;
    QVERIFY(instrument || !tag);
    const auto current = [&] { return instrument ? instrument->property(property).value<TColor>() : room->Color(); };
    const TColor preset = current();
    TColourAnswer seen;
    answerColour(QStringLiteral("#123456"), seen);

    if (!instrument) {
        QMenuBar *bar = room->menuBar();
        QAction *view = bar->actions().at(3);
        QCOMPARE(view->text(), QStringLiteral("&Вид"));
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(view).center());
        QMenu *menu = view->menu();
        QTRY_VERIFY(menu->isVisible());
        QAction *colour = menu->actions().first();
        QCOMPARE(colour->text(), QStringLiteral("&Цвет"));
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(colour).center());
        QTRY_VERIFY(!QApplication::activeModalWidget());
    } else {
        bool propertiesShown = false;
        whenShown<TIndicatorEditForm>([&](TIndicatorEditForm &dialog) {
            propertiesShown = true;
            showPage(dialog, page);
            if (!linesButton.isEmpty()) {
                whenShown<TLinesEditForm>([&](TLinesEditForm &lines) {
                    const QMap<QString, QPushButton *> linesButtons = {
                        {QStringLiteral("BitBtn3"), lines.BitBtn3},
                        {QStringLiteral("BitBtn4"), lines.BitBtn4},
                        {QStringLiteral("BitBtn8"), lines.BitBtn8},
                    };
                    // The recorder's own line is the first row.
                    QTreeWidgetItem *own = lines.LinesListView->topLevelItem(0);
                    if (own)
                        QTest::mouseClick(lines.LinesListView->viewport(), Qt::LeftButton, Qt::NoModifier,
                                          lines.LinesListView->visualItemRect(own).center());
                    QTest::mouseClick(linesButtons.value(linesButton), Qt::LeftButton);
                    QTest::mouseClick(lines.BitBtn5, Qt::LeftButton);
                });
            }
            QTest::mouseClick(FindControl<QWidget>(dialog, qPrintable(button)), Qt::LeftButton);
            QTest::mouseClick(FindControl<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
        });
        openProperties(room, instrument);
        QVERIFY(propertiesShown);
    }

    QVERIFY(seen.Seen);
    QCOMPARE(seen.Opened, ColorToQColor(preset));
    QCOMPARE(quint32(current()), quint32(chosen));
}

QTEST_MAIN(TestDesktopDialogs)
#include "tst_desktopdialogs.moc"
