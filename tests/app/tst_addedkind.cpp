#include "FindControl.h"
#include "StationTest.h"
#include "instruments/BaseIndicator.h"
#include "rooms/CRForm.h"
#include "rooms/IndicatorEditForm.h"
#include "rooms/InstrumentKinds.h"
#include "toolkit/ComponentStream.h"

#include <QCheckBox>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTest>

// A kind the station was not built with: a display instrument that keeps
// a number of decimals and an inner frame, edited as the label is.
class TTestGauge : public TBaseIndicator
{
    Q_OBJECT
    Q_PROPERTY(TBaseIndicator::TBevelCut BevelInner READ BevelInner WRITE setBevelInner)
    Q_PROPERTY(int Precision READ Precision WRITE setPrecision)

public:
    int Precision() const { return m_precision; }
    void setPrecision(int precision) { m_precision = precision; }
    void WriteCurrent(double value) override { storeCurrent(value); }

private:
    int m_precision = 0;
};

namespace {

constexpr int GaugeTag = 12;

// The row a new kind needs, and nothing else.
TInstrumentKind GaugeKind()
{
    return {GaugeTag,
            "TTestGauge",
            "Тестовый прибор",
            TInstrumentKind::DisplayToolBar,
            "label",
            1,
            &TTestGauge::staticMetaObject,
            [] { return std::unique_ptr<TBaseIndicator>(std::make_unique<TTestGauge>()); },
            nullptr,
            TInstrumentKind::TFamily::Label};
}

QImage pictureOf(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage();
}

} // namespace

// The kind is one row of the kind table and its class: the tool bar, the
// tree, the class registry, the project file and the properties dialog all
// find it there.
class TestAddedKind : public TStationTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void placedFromItsToolButtonAndShownInTheTree();
    void savedAndReadBackWithTheProject();
    void propertiesDialogEditsItThroughItsFamily();

private:
    TCRForm *newRoom();
    TTestGauge *placeGauge(TCRForm *room, QPoint at);
    // The room's "&Своиства" from its main menu, as the operator opens it.
    static void chooseProperties(TCRForm *room);
};

void TestAddedKind::initTestCase()
{
    // Before any window builds its tool bars or a project its classes.
    AddInstrumentKind(GaugeKind());
}

void TestAddedKind::init()
{
    startStation();
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
}

void TestAddedKind::cleanup()
{
    stopStation();
}

TCRForm *TestAddedKind::newRoom()
{
    TCRForm *room = m_project->CreateNewControlRoom(QStringLiteral("Панель 1"));
    room->resize(420, 300);
    room->show();
    return QTest::qWaitForWindowExposed(room) ? room : nullptr;
}

TTestGauge *TestAddedKind::placeGauge(TCRForm *room, QPoint at)
{
    return qobject_cast<TTestGauge *>(placeWithTool(room, GaugeTag, at));
}

void TestAddedKind::chooseProperties(TCRForm *room)
{
    QMenuBar *bar = room->menuBar();
    QAction *title = bar->actions().value(1);
    QVERIFY(title && title->menu());
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(title).center());
    QMenu *opened = title->menu();
    QTRY_VERIFY(opened->isVisible());
    QAction *properties = opened->actions().value(4);
    QVERIFY(properties);
    QCOMPARE(properties->text(), QStringLiteral("&Своиства"));
    QTest::mouseClick(opened, Qt::LeftButton, Qt::NoModifier, opened->actionGeometry(properties).center());
    QTRY_VERIFY(!opened->isVisible());
}

void TestAddedKind::placedFromItsToolButtonAndShownInTheTree()
{
    // On the display tool bar, beside the label, with its caption.
    QToolButton *button = m_main->ToolButton(GaugeTag);
    QVERIFY(button);
    QCOMPARE(button->parentWidget(), m_main->ToolButton(1)->parentWidget());
    QCOMPARE(button->toolTip(), QStringLiteral("Тестовый прибор"));

    TCRForm *room = newRoom();
    QVERIFY(room);
    TTestGauge *gauge = placeGauge(room, {60, 50});
    QVERIFY(gauge);
    QCOMPARE(gauge->Left(), 60);

    // Its node under the room, with the picture of its tool button.
    QStandardItem *node = m_project->InstrumentNode(1, 0);
    QVERIFY(node);
    QCOMPARE(node->text(), QStringLiteral("TTestGauge"));
    QCOMPARE(pictureOf(node->icon()), pictureOf(button->icon()));
    // A display instrument: it got an input of its own.
    QCOMPARE(m_project->Inputs()->rowCount(), 1);
}

void TestAddedKind::savedAndReadBackWithTheProject()
{
    QVERIFY(m_project->Classes().IsRegistered(QStringLiteral("TTestGauge")));
    TCRForm *room = newRoom();
    QVERIFY(room);
    TTestGauge *gauge = placeGauge(room, {40, 40});
    QVERIFY(gauge);
    gauge->setPrecision(3);
    gauge->setBevelInner(TBaseIndicator::bvRaised);

    // The component stream alone, through the registry the kind table fills.
    TClassRegistry classes;
    RegisterInstrumentClasses(classes);
    const QByteArray bytes = ComponentStream::ComponentBytes(*gauge);
    QVERIFY(bytes.contains("TTestGauge"));
    QVERIFY(bytes.contains("Precision"));
    const std::unique_ptr<TBaseIndicator> copy = ComponentStream::ComponentFromBytesAs<TBaseIndicator>(bytes, classes);
    comparePublished(*gauge, *copy);

    // And the project file, written and opened again.
    const QString file = m_dir->filePath(QStringLiteral("gauge.cp"));
    QVERIFY(m_project->SaveProjectTo(file));
    QVERIFY(m_project->OpenPrjFile(file));
    TCRForm *reopened = m_project->Room(1);
    QVERIFY(reopened);
    QCOMPARE(reopened->InstrumentCount(), 1);
    auto *read = qobject_cast<TTestGauge *>(reopened->Instrument(0));
    QVERIFY(read);
    QCOMPARE(read->Precision(), 3);
    QCOMPARE(read->BevelInner(), TBaseIndicator::bvRaised);
}

void TestAddedKind::propertiesDialogEditsItThroughItsFamily()
{
    TCRForm *room = newRoom();
    QVERIFY(room);
    TTestGauge *gauge = placeGauge(room, {40, 40});
    QVERIFY(gauge);
    gauge->setPrecision(2);
    gauge->setHeader(QStringLiteral("Т"));

    QStringList pages;
    int precisionShown = -1;
    bool accepted = false;
    m_dialogs->ExecHandler = [&](QDialog &shown) {
        auto *dialog = qobject_cast<TIndicatorEditForm *>(&shown);
        if (!dialog)
            return int(QDialog::Rejected);
        QTimer::singleShot(0, dialog, [&, dialog] {
            dialog->activateWindow();
            if (QTest::qWaitForWindowActive(dialog) && !dialog->isActiveWindow())
                QApplication::setActiveWindow(dialog);
            auto *pageControl = FindControl<QTabWidget>(*dialog, "PageControl");
            for (int i = 0; i < pageControl->count(); ++i)
                pages << pageControl->tabText(i);
            QTabBar *tabs = pageControl->tabBar();
            // "Вид": the inner frame; "Формат": the decimals.
            QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
            auto *inner = FindControl<QCheckBox>(*dialog, "InnerCheckBox");
            QTest::mouseClick(inner, Qt::LeftButton, Qt::NoModifier, QPoint(8, inner->height() / 2));
            QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(2).center());
            auto *precision = FindControl<QSpinBox>(*dialog, "PrecisionSpinEdit");
            precisionShown = precision->value();
            QTest::mouseClick(precision, Qt::LeftButton);
            QTest::keyClick(precision, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(precision, QStringLiteral("5"));
            QTest::mouseClick(FindControl<QPushButton>(*dialog, "OKBtn"), Qt::LeftButton);
            if (dialog->isVisible())
                dialog->reject();
        });
        const int result = dialog->exec();
        accepted = result == QDialog::Accepted;
        return result;
    };
    chooseProperties(room);
    QTRY_VERIFY(accepted);

    QCOMPARE(pages, (QStringList{QStringLiteral("Название"), QStringLiteral("Вид"), QStringLiteral("Формат")}));
    QCOMPARE(precisionShown, 2);
    QCOMPARE(gauge->Precision(), 5);
    QCOMPARE(gauge->BevelInner(), TBaseIndicator::bvLowered);
    QCOMPARE(gauge->Header(), QStringLiteral("Т"));
}

QTEST_MAIN(TestAddedKind)
#include "tst_addedkind.moc"
