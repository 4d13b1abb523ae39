/*
 * Checks TSoundAlarm, which sounds once when its value enters the range set by Limit and LimitType
 * and is ready again after the value has left it. A fake media service stands in for the real one:
 * it counts beeps, keeps a list of the players made and records their commands. Without a sound
 * file an alarm beeps; with one it opens a player, plays, then closes it and lets it go at the end
 * or on failure. Further tests stream an alarm to bytes and back, compare its painted picture and
 * try the real player.
 */
#include "TestSupport.h"

#include "instruments/SoundAlarm.h"
#include "rooms/InstrumentKinds.h"
#include "toolkit/ComponentStream.h"
#include "toolkit/MediaPlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using Values = QList<double>;
using LimitType = TBaseIndicator::TLimitType;

namespace {

// Players the alarm let go of are destroyed from the event loop.
void runDeferredDeletes()
{
    // Deferred deletes are sent explicitly, because a test method runs outside a loop that would
    // handle them. The null receiver means the events of all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The alarms raised so far when no sound file is set: each beeps.
int raisedByBeeps(const TScopedFakeMedia &media)
{
    // One alarm asks for BeepRequests beeps, so the total is divided by that number; an incomplete
    // burst would round down and go uncounted.
    return media.Beeps / TSoundAlarm::BeepRequests;
}

// A sound alarm with a sound file that exists, and the fake media it plays
// through.
struct PlayingFixture
{
    // Members are destroyed in reverse order, so the alarm goes first, while the fake media and
    // the directory with its file still exist. Keep the alarm last.
    TScopedFakeMedia media;
    QTemporaryDir dir;
    QString file;
    TSoundAlarm alarm;

    PlayingFixture()
    {
        file = dir.filePath(QStringLiteral("alarm.wav"));
        QFile f(file);
        // The content is no playable sound. The file just has to exist, as the fake player does
        // not need to decode it.
        if (f.open(QIODevice::WriteOnly))
            f.write("RIFF");
        f.close();
        // The file must be on disk by now, since the alarm drops a path that leads to no file.
        alarm.setSoundFile(file);
        // The current value is 0 and the type is still ltMore, so neither the default limit of 0
        // nor this one raises the alarm. A test starts with no player and no beeps.
        alarm.setLimit(10);
    }
};

} // namespace

// Has no fields: each slot builds the objects it needs, so tests can run alone or in any order.
class TestSoundAlarm : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void publishedAfterTheBase();
    void registeredAsKindTen();

    // Conditions and when they raise the alarm.
    void condition_data();
    void condition();
    void valueSequences_data();
    void valueSequences();
    void limitChangesEvaluateAtOnce_data();
    void limitChangesEvaluateAtOnce();

    // The sound file and the player.
    void soundFileKeptOnlyWhenItExists_data();
    void soundFileKeptOnlyWhenItExists();
    void playsTheSoundFileOnce();
    void noSecondSoundWhileOnePlays();
    void endOfPlaybackLetsThePlayerGo();
    void failuresBeepAndLetThePlayerGo_data();
    void failuresBeepAndLetThePlayerGo();
    void destructionClosesThePlayer();

    // Files.
    void storedProperties();
    void readBackGivesTheSameAlarm();
    void readingBackRaisesNothing();
    void savedWhilePlayingReadsBackSilent();

    // Picture.
    void loudspeakerPicture();
    void paintShowsThePictureOverWorkRect_data();
    void paintShowsThePictureOverWorkRect();

    // The real player.
    void realPlayerRefusesWhatItCannotPlay();
};

void TestSoundAlarm::construction()
{
    TScopedFakeMedia media;
    TSoundAlarm alarm;
    QCOMPARE(alarm.Mode(), TBaseIndicator::Indicator);
    QCOMPARE(alarm.ValueSlot(), nullptr);
    QCOMPARE(alarm.Width(), 34);
    QCOMPARE(alarm.Height(), 34);
    // Right and bottom are exclusive, so 33 - 1 = 32 pixels remain each way inside a one pixel
    // bevel, which is the size of the loudspeaker picture.
    QCOMPARE(alarm.WorkRect(), Rect(1, 1, 33, 33));
    QVERIFY(alarm.SoundFile().isEmpty());
    QVERIFY(!alarm.SoundFileExists());
    QCOMPARE(alarm.Limit(), 0.0);
    QCOMPARE(alarm.LimitType(), TBaseIndicator::ltMore);
    // Value and limit are both 0, and ltMore does not include the limit itself.
    QVERIFY(!alarm.AlarmActive());
    QVERIFY(!alarm.Playing());
    QCOMPARE(alarm.Player(), nullptr);
    QCOMPARE(media.Beeps, 0);
}

void TestSoundAlarm::publishedAfterTheBase()
{
    const QMetaObject &meta = TSoundAlarm::staticMetaObject;
    QStringList own;
    // Starting at propertyOffset skips the properties inherited from the base, so the list holds
    // the class's own ones in the order they are declared.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        own << QString::fromLatin1(meta.property(i).name());
    QCOMPARE(own, QStringList({"SoundFile", "Limit", "LimitType"}));
    // Being a real enum property is what lets the stream write its value by name.
    QVERIFY(meta.property(meta.indexOfProperty("LimitType")).isEnumType());
}

void TestSoundAlarm::registeredAsKindTen()
{
    const std::unique_ptr<TBaseIndicator> made = CreateInstrumentOfKind(10);
    // The cast gives null for any other class, so this checks the type made as well as that
    // something was made.
    QVERIFY(qobject_cast<TSoundAlarm *>(made.get()));

    TClassRegistry classes;
    RegisterInstrumentClasses(classes);
    QVERIFY(classes.IsRegistered(QStringLiteral("TSoundAlarm")));
    QVERIFY(classes.IsRegistered(QStringLiteral("TMediaPlayer")));
}

void TestSoundAlarm::condition_data()
{
    QTest::addColumn<LimitType>("type");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("active");

    QTest::newRow("more, above") << TBaseIndicator::ltMore << 10.5 << true;
    QTest::newRow("more, at") << TBaseIndicator::ltMore << 10.0 << false;
    QTest::newRow("more, below") << TBaseIndicator::ltMore << 9.5 << false;
    QTest::newRow("less, below") << TBaseIndicator::ltLess << 9.5 << true;
    QTest::newRow("less, at") << TBaseIndicator::ltLess << 10.0 << false;
    QTest::newRow("less, above") << TBaseIndicator::ltLess << 10.5 << false;
    QTest::newRow("more or at, at") << TBaseIndicator::ltMoreAndExact << 10.0 << true;
    QTest::newRow("more or at, below") << TBaseIndicator::ltMoreAndExact << 9.5 << false;
    QTest::newRow("less or at, at") << TBaseIndicator::ltLessAndExact << 10.0 << true;
    QTest::newRow("less or at, above") << TBaseIndicator::ltLessAndExact << 10.5 << false;
    // A slot may hold anything a simulation wrote: NaN is in no range.
    QTest::newRow("more, NaN") << TBaseIndicator::ltMore << qQNaN() << false;
    // A comparison with NaN is false, so the condition must be written as a direct comparison.
    // Expressed as not above the limit, this row would turn true.
    QTest::newRow("less or at, NaN") << TBaseIndicator::ltLessAndExact << qQNaN() << false;
    QTest::newRow("more, infinity") << TBaseIndicator::ltMore << qInf() << true;
}

void TestSoundAlarm::condition()
{
    QFETCH(LimitType, type);
    QFETCH(double, value);
    QFETCH(bool, active);
    // The bare rule is checked first, so a failure further down points at the alarm's own
    // bookkeeping.
    QCOMPARE(AlarmCondition(type, value, 10.0), active);

    TScopedFakeMedia media;
    TSoundAlarm alarm;
    alarm.setLimit(10);
    alarm.setLimitType(type);
    // Taken after the setup, since with a current value of 0 the two less types are already beyond
    // the limit of 10 and have beeped.
    const int before = media.Beeps;
    const bool wasActive = alarm.AlarmActive();
    alarm.WriteCurrent(value);
    QCOMPARE(alarm.AlarmActive(), active);
    // For the row "less, below" the alarm is active from the setup, so 9.5 keeps it active without
    // another beep. Beeps are due just when it goes from inactive to active.
    QCOMPARE(media.Beeps - before, active && !wasActive ? TSoundAlarm::BeepRequests : 0);
}

void TestSoundAlarm::valueSequences_data()
{
    QTest::addColumn<LimitType>("type");
    QTest::addColumn<Values>("values");
    QTest::addColumn<QList<int>>("raisedAfter");

    // raisedAfter: the alarms raised so far after each value.
    QTest::newRow("more: 5 11 12 9 11")
        << TBaseIndicator::ltMore << Values{5, 11, 12, 9, 11} << QList<int>{0, 1, 1, 1, 2};
    QTest::newRow("more: 10 is not beyond")
        << TBaseIndicator::ltMore << Values{10} << QList<int>{0};
    QTest::newRow("more or at: 10 raises")
        << TBaseIndicator::ltMoreAndExact << Values{10} << QList<int>{1};
    // 10 enters the range and raises; 10, 20 and 10 again stay in it, so the count remains 1.
    QTest::newRow("more or at: staying at and above raises once")
        << TBaseIndicator::ltMoreAndExact << Values{10, 10, 20, 10} << QList<int>{1, 1, 1, 1};
    // The setup value 0 has raised the alarm already, and that is not counted here. 12 leaves, 10
    // raises, 11 leaves and 9 raises again: 0, 1, 1, 2.
    QTest::newRow("less or at: 12 10 11 9")
        << TBaseIndicator::ltLessAndExact << Values{12, 10, 11, 9} << QList<int>{0, 1, 1, 2};
    // NaN is outside the range, so it ends the active state and the second 11 is a new crossing.
    QTest::newRow("more: leaving by NaN and coming back")
        << TBaseIndicator::ltMore << Values{11, qQNaN(), 11} << QList<int>{1, 1, 2};
}

void TestSoundAlarm::valueSequences()
{
    QFETCH(LimitType, type);
    QFETCH(Values, values);
    QFETCH(QList<int>, raisedAfter);

    TScopedFakeMedia media;
    TSoundAlarm alarm;
    alarm.setLimit(10);
    // With Current 0 at the limit's side the setup itself may raise it.
    alarm.setLimitType(type);
    const int setupBeeps = media.Beeps;
    // Created after the setup, so the spy sees just the signals sent while values are written.
    QSignalSpy changeReports(&alarm, &TBaseIndicator::Changed);

    for (qsizetype i = 0; i < values.size(); ++i) {
        alarm.WriteCurrent(values.at(i));
        QCOMPARE(media.Beeps - setupBeeps, raisedAfter.at(i) * TSoundAlarm::BeepRequests);
    }
    // No sound file is set, so beeping must not have made a player.
    QVERIFY(media.Players.isEmpty());
    // The alarm reports no change.
    QCOMPARE(changeReports.count(), 0);
}

void TestSoundAlarm::limitChangesEvaluateAtOnce_data()
{
    QTest::addColumn<LimitType>("type");
    QTest::addColumn<double>("limit");
    QTest::addColumn<double>("value");
    QTest::addColumn<LimitType>("newType");
    QTest::addColumn<double>("newLimit");
    QTest::addColumn<bool>("raised");
    QTest::addColumn<bool>("active");

    QTest::newRow("limit lowered below the value")
        << TBaseIndicator::ltMore << 10.0 << 5.0 << TBaseIndicator::ltMore << 4.0 << true << true;
    QTest::newRow("limit lowered, still above")
        << TBaseIndicator::ltMore << 10.0 << 5.0 << TBaseIndicator::ltMore << 6.0 << false << false;
    // 5 is above 4 but not above 10, so the alarm goes quiet without a new value being written.
    QTest::newRow("limit raised out of the range")
        << TBaseIndicator::ltMore << 4.0 << 5.0 << TBaseIndicator::ltMore << 10.0 << false << false;
    // 5 is above 4 from the start. Setting the same limit evaluates again but crosses nothing, so
    // there is no second alarm.
    QTest::newRow("same limit again")
        << TBaseIndicator::ltMore << 4.0 << 5.0 << TBaseIndicator::ltMore << 4.0 << false << true;
    QTest::newRow("type takes in the value at the limit")
        << TBaseIndicator::ltMore << 5.0 << 5.0 << TBaseIndicator::ltMoreAndExact << 5.0 << true << true;
    QTest::newRow("type turned round")
        << TBaseIndicator::ltMore << 10.0 << 5.0 << TBaseIndicator::ltLess << 10.0 << true << true;
}

void TestSoundAlarm::limitChangesEvaluateAtOnce()
{
    QFETCH(LimitType, type);
    QFETCH(double, limit);
    QFETCH(double, value);
    QFETCH(LimitType, newType);
    QFETCH(double, newLimit);
    QFETCH(bool, raised);
    QFETCH(bool, active);

    TScopedFakeMedia media;
    TSoundAlarm alarm;
    alarm.setLimitType(type);
    alarm.setLimit(limit);
    alarm.WriteCurrent(value);
    // Whatever the setup raised lies before this count.
    const int before = media.Beeps;

    // Each setter evaluates by itself, so a change of both could raise the alarm on the state in
    // between. The rows change at most one of the two, which leaves the result unambiguous.
    alarm.setLimitType(newType);
    alarm.setLimit(newLimit);
    QCOMPARE(media.Beeps - before, raised ? TSoundAlarm::BeepRequests : 0);
    QCOMPARE(alarm.AlarmActive(), active);
    QCOMPARE(alarm.Current(), value);
}

void TestSoundAlarm::soundFileKeptOnlyWhenItExists_data()
{
    QTest::addColumn<QString>("name");  // inside a temporary directory
    QTest::addColumn<bool>("exists");

    QTest::newRow("a file") << QStringLiteral("alarm.wav") << true;
    QTest::newRow("no such file") << QStringLiteral("missing.wav") << false;
    QTest::newRow("no such directory") << QStringLiteral("nowhere/alarm.wav") << false;
    // The directory exists, but a path counts only if it leads to a file.
    QTest::newRow("a directory") << QStringLiteral("sounds") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestSoundAlarm::soundFileKeptOnlyWhenItExists()
{
    QFETCH(QString, name);
    QFETCH(bool, exists);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("alarm.wav")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sounds")));
    // The empty name must stay empty: filePath would turn it into a path to the directory itself
    // and test the wrong case.
    const QString path = name.isEmpty() ? QString() : dir.filePath(name);

    TScopedFakeMedia media;
    TSoundAlarm alarm;
    alarm.setSoundFile(path);
    QCOMPARE(alarm.SoundFileExists(), exists);
    QCOMPARE(alarm.SoundFile(), exists ? path : QString());
    // A path that was dropped is not written to a file either.
    QCOMPARE(ComponentStream::IsPropertyStored(alarm, "SoundFile"), exists);

    // Without a file the alarm beeps; with one it plays.
    alarm.WriteCurrent(11);
    // The default limit is 0, so the value 11 raises the alarm once.
    QCOMPARE(media.Beeps, exists ? 0 : TSoundAlarm::BeepRequests);
    QCOMPARE(media.Players.size(), exists ? 1 : 0);
    QCOMPARE(alarm.Playing(), exists);

    // A file set before keeps nothing once a missing one is set.
    alarm.setSoundFile(dir.filePath(QStringLiteral("missing.wav")));
    // A missing file replaces the old path with nothing instead of leaving the old one in force.
    QVERIFY(alarm.SoundFile().isEmpty());
    QVERIFY(!alarm.SoundFileExists());
}

void TestSoundAlarm::playsTheSoundFileOnce()
{
    PlayingFixture f;
    f.alarm.WriteCurrent(11);

    QCOMPARE(f.media.Beeps, 0);
    QCOMPARE(f.media.Players.size(), 1);
    TFakeMediaPlayer *player = f.media.LastPlayer();
    QVERIFY(player);
    QCOMPARE(f.alarm.Player(), player);
    // Exactly these two commands, in this order: the player is neither closed nor started twice
    // while it plays.
    QCOMPARE(player->Commands, QStringList({"open " + f.file, "play"}));
    QVERIFY(player->IsPlaying());
    QVERIFY(f.alarm.Playing());
    QVERIFY(f.alarm.AlarmActive());
}

void TestSoundAlarm::noSecondSoundWhileOnePlays()
{
    PlayingFixture f;
    f.alarm.WriteCurrent(11);
    TFakeMediaPlayer *player = f.media.LastPlayer();

    // Leaving the range stops nothing; coming back starts nothing.
    f.alarm.WriteCurrent(9);
    QVERIFY(f.alarm.Playing());
    // This is a new crossing and the alarm becomes active again, but the sound still playing keeps
    // it from starting another.
    f.alarm.WriteCurrent(12);
    QVERIFY(f.alarm.AlarmActive());
    QCOMPARE(f.media.Players.size(), 1);
    QCOMPARE(f.media.Beeps, 0);
    QCOMPARE(f.alarm.Player(), player);
    QCOMPARE(player->Commands, QStringList({"open " + f.file, "play"}));

    // Once it has ended, the next crossing plays again.
    player->Finish();
    // The value was still 12, so it has to leave the range first; writing 11 straight away would
    // be no crossing.
    f.alarm.WriteCurrent(9);
    f.alarm.WriteCurrent(11);
    // The second sound gets a player of its own; the finished one is not used again.
    QCOMPARE(f.media.Players.size(), 2);
    QVERIFY(f.alarm.Playing());
}

void TestSoundAlarm::endOfPlaybackLetsThePlayerGo()
{
    PlayingFixture f;
    f.alarm.WriteCurrent(11);
    // A QPointer turns null when its object is destroyed, which is how the last line can tell that
    // the player is really gone.
    QPointer<TFakeMediaPlayer> player = f.media.LastPlayer();

    player->Finish();
    QVERIFY(!f.alarm.Playing());
    // The alarm forgets the player at once, but the object lives on until the event loop deletes
    // it, so its commands can still be read below.
    QCOMPARE(f.alarm.Player(), nullptr);
    QCOMPARE(player->Commands.last(), QStringLiteral("close"));
    QCOMPARE(f.media.Beeps, 0);
    // The alarm stays active: the value is still beyond the limit.
    QVERIFY(f.alarm.AlarmActive());
    runDeferredDeletes();
    QVERIFY(player.isNull());
}

void TestSoundAlarm::failuresBeepAndLetThePlayerGo_data()
{
    QTest::addColumn<bool>("failOpen");
    QTest::addColumn<bool>("failPlay");
    QTest::addColumn<bool>("failLater");

    QTest::newRow("open fails") << true << false << false;
    QTest::newRow("play fails") << false << true << false;
    QTest::newRow("playback breaks off") << false << false << true;
}

void TestSoundAlarm::failuresBeepAndLetThePlayerGo()
{
    QFETCH(bool, failOpen);
    QFETCH(bool, failPlay);
    QFETCH(bool, failLater);

    PlayingFixture f;
    // The player is made and started inside WriteCurrent, so the failures have to be set up before
    // the crossing.
    f.media.FailOpen = failOpen;
    f.media.FailPlay = failPlay;
    f.alarm.WriteCurrent(11);
    QPointer<TFakeMediaPlayer> player = f.media.LastPlayer();
    QVERIFY(player);
    // In this row opening and playing succeed, so there must be no beep until the player reports
    // the failure itself.
    if (failLater) {
        QCOMPARE(f.media.Beeps, 0);
        player->Fail();
    }

    // A failed sound falls back on the beeps of one alarm, so the crossing is still heard.
    QCOMPARE(f.media.Beeps, TSoundAlarm::BeepRequests);
    QVERIFY(!f.alarm.Playing());
    QCOMPARE(f.alarm.Player(), nullptr);
    // Close is sent even when opening failed.
    QCOMPARE(player->Commands.last(), QStringLiteral("close"));
    runDeferredDeletes();
    QVERIFY(player.isNull());

    // A failed sound does not block the next one.
    f.media.FailOpen = false;
    f.media.FailPlay = false;
    // The failure left the alarm active at 11, so the value must go back below 10 before the next
    // crossing counts.
    f.alarm.WriteCurrent(9);
    f.alarm.WriteCurrent(11);
    QCOMPARE(f.media.Players.size(), 2);
    QVERIFY(f.alarm.Playing());
}

void TestSoundAlarm::destructionClosesThePlayer()
{
    TScopedFakeMedia media;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("alarm.wav"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();

    // Held by pointer, not in a PlayingFixture, so that the alarm can be destroyed while the fake
    // media is still there to look at.
    auto alarm = std::make_unique<TSoundAlarm>();
    alarm->setSoundFile(file);
    // 1 is above the default limit of 0, which starts the sound.
    alarm->WriteCurrent(1);
    QPointer<TFakeMediaPlayer> player = media.LastPlayer();
    QVERIFY(player);
    QStringList commands;
    // The player's own command list goes away with it, so the commands are copied out as they are
    // sent.
    connect(player, &TFakeMediaPlayer::Commanded, this,
            [&commands](const QString &command) { commands << command; });
    alarm.reset();
    // No deferred deletes are run before this: the player must be gone as soon as the alarm is.
    QVERIFY(player.isNull());
    QCOMPARE(commands.last(), QStringLiteral("close"));
}

void TestSoundAlarm::storedProperties()
{
    TScopedFakeMedia media;
    TSoundAlarm alarm;
    // An empty file name and a limit of 0 are left out of the stream, whereas LimitType is written
    // even with its initial value.
    QVERIFY(!ComponentStream::IsPropertyStored(alarm, "SoundFile"));
    QVERIFY(!ComponentStream::IsPropertyStored(alarm, "Limit"));
    QVERIFY(ComponentStream::IsPropertyStored(alarm, "LimitType"));

    alarm.setLimit(-2.5);
    alarm.setLimitType(TBaseIndicator::ltMoreAndExact);
    QVERIFY(ComponentStream::IsPropertyStored(alarm, "Limit"));
    const QByteArray bytes = ComponentStream::ComponentBytes(alarm);
    // Strings in the stream have their length in front: 0x0b is 11, the letters of TSoundAlarm.
    QVERIFY(bytes.startsWith("TPF0\x0bTSoundAlarm"));
    // Written by literal name, after the base's properties.
    const qsizetype limitType = bytes.indexOf("\x09LimitType");
    // The length byte keeps Limit from being found inside LimitType, whose name starts with 9
    // instead of 5.
    QVERIFY(limitType > bytes.indexOf("\x05Limit\x05"));
    QVERIFY(bytes.indexOf("\x0eltMoreAndExact") > limitType);
    QVERIFY(bytes.indexOf("ParentColor") < bytes.indexOf("\x05Limit"));
    QVERIFY(!bytes.contains("SoundFile"));
}

void TestSoundAlarm::readBackGivesTheSameAlarm()
{
    PlayingFixture f;
    f.alarm.setLimit(10.5);
    // 0 is at or below 10.5, so this raises the alarm and starts a sound. Writing 12.25 then
    // leaves the range but does not stop it.
    f.alarm.setLimitType(TBaseIndicator::ltLessAndExact);
    f.alarm.setHeader(QStringLiteral("Тревога"));
    f.alarm.setWidth(50);
    f.alarm.WriteCurrent(12.25);
    // Counted here because the setup has already made a player; reading back must add none.
    const qsizetype players = f.media.Players.size();

    TClassRegistry classes;
    RegisterInstrumentClasses(classes);
    const std::unique_ptr<TBaseIndicator> read =
        ComponentStream::ComponentFromBytesAs<TBaseIndicator>(ComponentStream::ComponentBytes(f.alarm), classes);
    auto *alarm = qobject_cast<TSoundAlarm *>(read.get());
    QVERIFY(alarm);
    // The loading state has to be over, or the alarm would not yet behave like a live one.
    QVERIFY(!alarm->IsLoading());
    QCOMPARE(alarm->SoundFile(), f.file);
    QVERIFY(alarm->SoundFileExists());
    QCOMPARE(alarm->Limit(), 10.5);
    QCOMPARE(alarm->LimitType(), TBaseIndicator::ltLessAndExact);
    QCOMPARE(alarm->Current(), 12.25);
    QCOMPARE(alarm->Header(), f.alarm.Header());
    QCOMPARE(alarm->Mode(), TBaseIndicator::Indicator);
    QCOMPARE(alarm->Width(), f.alarm.Width());
    QCOMPARE(alarm->Height(), f.alarm.Height());
    QCOMPARE(alarm->WorkRect(), f.alarm.WorkRect());
    // Writing the copy again must give the same bytes, which also covers stored properties not
    // compared one by one above.
    QCOMPARE(ComponentStream::ComponentBytes(*alarm), ComponentStream::ComponentBytes(f.alarm));
    QCOMPARE(f.media.Players.size(), players);
    QCOMPARE(alarm->Player(), nullptr);
}

void TestSoundAlarm::readingBackRaisesNothing()
{
    TScopedFakeMedia media;
    TSoundAlarm saved;
    saved.setLimit(10);
    saved.WriteCurrent(12);
    QCOMPARE(raisedByBeeps(media), 1);

    TClassRegistry classes;
    RegisterInstrumentClasses(classes);
    const std::unique_ptr<TBaseIndicator> read =
        ComponentStream::ComponentFromBytesAs<TBaseIndicator>(ComponentStream::ComponentBytes(saved), classes);
    auto *alarm = qobject_cast<TSoundAlarm *>(read.get());
    QVERIFY(alarm);
    // The condition holds for the stored value, but reading is not a crossing.
    QVERIFY(alarm->AlarmActive());
    // Both alarms use the same fake media, so the 1 is still the beep burst of the saved alarm.
    QCOMPARE(raisedByBeeps(media), 1);

    // The alarm came back active, so 13 is no crossing. It takes 9 to leave and 11 to enter for
    // the count to reach 2.
    alarm->WriteCurrent(13);
    QCOMPARE(raisedByBeeps(media), 1);
    alarm->WriteCurrent(9);
    alarm->WriteCurrent(11);
    QCOMPARE(raisedByBeeps(media), 2);
}

void TestSoundAlarm::savedWhilePlayingReadsBackSilent()
{
    PlayingFixture f;
    f.alarm.WriteCurrent(11);
    QVERIFY(f.alarm.Playing());

    TClassRegistry classes;
    RegisterInstrumentClasses(classes);
    const std::unique_ptr<TBaseIndicator> read =
        ComponentStream::ComponentFromBytesAs<TBaseIndicator>(ComponentStream::ComponentBytes(f.alarm), classes);
    auto *alarm = qobject_cast<TSoundAlarm *>(read.get());
    QVERIFY(alarm);
    QVERIFY(!alarm->Playing());
    QCOMPARE(alarm->Player(), nullptr);
    QVERIFY(alarm->AlarmActive());
    // The one player belongs to the original alarm; the copy has made none.
    QCOMPARE(f.media.Players.size(), 1);
    // Saving did not disturb the sound in progress.
    QVERIFY(f.alarm.Playing());
    QCOMPARE(f.media.LastPlayer()->Commands, QStringList({"open " + f.file, "play"}));
}

void TestSoundAlarm::loudspeakerPicture()
{
    const QImage picture = LoudspeakerPicture();
    QCOMPARE(picture.size(), QSize(32, 32));
    // A colour count above zero means the picture is indexed; a direct colour image reports 0.
    QVERIFY(picture.colorCount() > 0 && picture.colorCount() <= 16);

    // A grey loudspeaker on the left, red waves on the right.
    int greyLeft = 0, redLeft = 0, redRight = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QColor c = picture.pixelColor(x, y);
            const bool red = c.red() > 200 && c.green() < 60 && c.blue() < 60;
            // Equal channels make a grey, and the bounds shut out black, white and the lightest
            // greys, so outline and background are not counted as the loudspeaker.
            const bool grey = c.red() == c.green() && c.green() == c.blue() && c.red() > 64
                              && c.red() < 160;
            if (x < 16) {
                // The bool adds 0 or 1. Each half has 16 x 32 = 512 pixels, against which the
                // minimum counts below are to be read.
                greyLeft += grey;
                redLeft += red;
            } else {
                redRight += red;
            }
        }
    }
    QVERIFY(greyLeft > 50);
    QCOMPARE(redLeft, 0);
    QVERIFY(redRight > 20);
}

void TestSoundAlarm::paintShowsThePictureOverWorkRect_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("header");

    QTest::newRow("own size") << 1 << QString();
    QTest::newRow("twice the size") << 2 << QString();
    QTest::newRow("below a header") << 1 << QStringLiteral("Al");
}

void TestSoundAlarm::paintShowsThePictureOverWorkRect()
{
    QFETCH(int, scale);
    QFETCH(QString, header);

    TScopedFakeMedia media;
    QWidget room;
    // The room is declared first, so the alarm is destroyed before it and leaves its parent. The
    // other way round the parent would delete an object on the stack.
    TSoundAlarm alarm(&room);
    // Two pixels more than the picture for the bevel, one on each side: 34 at scale 1 and 66 at
    // scale 2.
    alarm.setHeight(32 * scale + 2);
    alarm.setWidth(32 * scale + 2);
    alarm.setHeader(header);
    // The header strip leaves one row more to the work area than the bevel.
    alarm.setHeight(alarm.Height() - (alarm.WorkRect().height() - 32 * scale));
    const TRect work = alarm.WorkRect();
    // The pixel loop below relies on the work area being a whole multiple of the picture.
    QCOMPARE(work.width(), 32 * scale);
    QCOMPARE(work.height(), 32 * scale);

    const QImage picture = LoudspeakerPicture();
    const QImage &image = alarm.Image();
    // Integer division maps a block of scale x scale pixels to one picture pixel: at scale 2,
    // columns 6 and 7 both show column 3. The enlargement must therefore not smooth.
    for (int y = 0; y < work.height(); ++y)
        for (int x = 0; x < work.width(); ++x)
            QCOMPARE(QColor(image.pixel(work.Left + x, work.Top + y)),
                     QColor(picture.pixel(x / scale, y / scale)));
}

void TestSoundAlarm::realPlayerRefusesWhatItCannotPlay()
{
    QTemporaryDir dir;
    TQtMediaPlayer player;
    QSignalSpy notified(&player, &TMediaPlayer::Notify);

    // Nothing has been opened yet, so there is nothing to play.
    QVERIFY(!player.Play());
    QVERIFY(!player.Open(dir.filePath(QStringLiteral("missing.wav"))));
    QVERIFY(!player.Open(dir.path()));
    QVERIFY(!player.Open(QString()));
    // The failed attempts to open must leave nothing behind that could be played.
    QVERIFY(!player.Play());
    QVERIFY(!player.IsPlaying());
    // Stopping and closing with nothing open has to be accepted quietly.
    player.Stop();
    player.Close();
    // Gives a queued notification the chance to arrive; without this the count of 0 could just
    // mean too early.
    QCoreApplication::processEvents();
    QCOMPARE(notified.count(), 0);

    TQtMediaServices services;
    const std::unique_ptr<TMediaPlayer> made = services.CreatePlayer();
    QVERIFY(qobject_cast<TQtMediaPlayer *>(made.get()));
}

// The test creates a QWidget, so it needs the full application object that this macro sets up.
QTEST_MAIN(TestSoundAlarm)
#include "tst_soundalarm.moc"
