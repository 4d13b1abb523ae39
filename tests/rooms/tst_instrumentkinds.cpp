/*
 * Compares the rows of InstrumentKinds() with the lookups, the factory and the class registry that
 * are keyed by the same tags and class names. Each row becomes a test case that carries only its
 * tag, and the test finds the row again through that tag, so the lookup is exercised too. Two
 * further tests check that neither tags nor class names repeat and that unknown ones yield
 * nothing.
 */
#include "instruments/BaseIndicator.h"
#include "rooms/InstrumentKinds.h"
#include "toolkit/ComponentStream.h"

#include <QSet>
#include <QTest>

// The table of instrument kinds is what the placing click, the tool bars,
// the tree and the class registry read: each row must agree with its class.
class TestInstrumentKinds : public QObject
{
    Q_OBJECT

private slots:
    void everyBuiltKindMakesItsOwnClass_data();
    void everyBuiltKindMakesItsOwnClass();
    void tagsAndClassesAreUnique();
    void unknownKindsCreateNothing();
};

void TestInstrumentKinds::everyBuiltKindMakesItsOwnClass_data()
{
    QTest::addColumn<int>("tag");
    for (const TInstrumentKind &kind : InstrumentKinds())
        QTest::newRow(kind.ClassName) << kind.Tag;
}

void TestInstrumentKinds::everyBuiltKindMakesItsOwnClass()
{
    QFETCH(int, tag);
    const TInstrumentKind *kind = KindOfTag(tag);
    QVERIFY(kind);
    // Pointers are compared, so both lookups must return the very same row, not an equal copy.
    QCOMPARE(KindOfClass(QLatin1String(kind->ClassName)), kind);
    QCOMPARE(SelectIndicator(QLatin1String(kind->ClassName)), kind->TreeImage);
    const std::unique_ptr<TBaseIndicator> instrument = CreateInstrumentOfKind(tag);
    // A row without a meta object must make the factory return null; the checks below need an
    // instance and are skipped.
    if (!kind->Meta) {
        QVERIFY(!instrument);
        return;
    }
    QVERIFY(instrument);
    QCOMPARE(instrument->metaObject(), kind->Meta);
    QCOMPARE(QLatin1String(instrument->metaObject()->className()), QLatin1String(kind->ClassName));
    // The tool bar a kind sits on says whether it shows or sets a value.
    if (kind->ToolBar == TInstrumentKind::ControlToolBar)
        QCOMPARE(instrument->Mode(), TBaseIndicator::Control);
    else
        QCOMPARE(instrument->Mode(), TBaseIndicator::Indicator);
    // Holds in both directions: controls have images from FirstControlImage upward, indicators
    // have lower ones.
    QCOMPARE(kind->TreeImage >= FirstControlImage, instrument->Mode() == TBaseIndicator::Control);

    TClassRegistry classes;
    RegisterInstrumentClasses(classes);
    QVERIFY(classes.IsRegistered(QLatin1String(kind->ClassName)));
    const std::unique_ptr<QObject> made = classes.Create(QLatin1String(kind->ClassName));
    QCOMPARE(made->metaObject(), kind->Meta);
}

void TestInstrumentKinds::tagsAndClassesAreUnique()
{
    QSet<int> tags;
    QSet<QString> classes;
    for (const TInstrumentKind &kind : InstrumentKinds()) {
        QVERIFY2(!tags.contains(kind.Tag), kind.ClassName);
        QVERIFY2(!classes.contains(QLatin1String(kind.ClassName)), kind.ClassName);
        tags.insert(kind.Tag);
        classes.insert(QLatin1String(kind.ClassName));
    }
}

void TestInstrumentKinds::unknownKindsCreateNothing()
{
    QVERIFY(!CreateInstrumentOfKind(0));
    // Fails as soon as a kind that can be built takes tag 0 or 12.
    QVERIFY(!CreateInstrumentOfKind(12));
    QVERIFY(!KindOfClass(QStringLiteral("TEdit")));
    QCOMPARE(SelectIndicator(QStringLiteral("TEdit")), 0);
}

QTEST_MAIN(TestInstrumentKinds)
#include "tst_instrumentkinds.moc"
