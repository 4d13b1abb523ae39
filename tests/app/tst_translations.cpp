#include "app/Translations.h"
#include "toolkit/Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

// Qt's own dialogs speak the station's language: their buttons are what the
// operator reads in every question the station asks.
class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void qtDialogsInRussian_data();
    void qtDialogsInRussian();
};

void TestTranslations::cleanup()
{
    // A translator leaves the application as it goes.
    qDeleteAll(qApp->findChildren<QTranslator *>());
}

void TestTranslations::qtDialogsInRussian_data()
{
    QTest::addColumn<bool>("found");  // Qt's translations folder, or one without them
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("Qt's translations") << true << QStringList{"&Да", "&Нет", "Отмена"};
    QTest::newRow("none in the folder") << false << QStringList{"&Yes", "&No", "Cancel"};
}

void TestTranslations::qtDialogsInRussian()
{
    QFETCH(bool, found);
    QFETCH(QStringList, buttons);
    QTemporaryDir empty;
    QCOMPARE(InstallQtTranslations(*qApp, found ? QString() : empty.path()), found);

    // The question the station asks before it drops a project, answered by a click.
    QStringList shown;
    QTimer::singleShot(0, this, [&shown] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
            shown << box->button(b)->text();
        QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
    });
    const TModalResult answer = TDialogs::instance().MessageDlg(QStringLiteral("Сохранить существующий проект?"),
                                                                TMsgDlgType::mtConfirmation, {mbYes, mbNo, mbCancel});
    QCOMPARE(answer, TModalResult::mrNo);
    QCOMPARE(shown, buttons);
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
