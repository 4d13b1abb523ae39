#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QAudioOutput;
class QMediaPlayer;

// One sound file played once, as the sound alarm asks for it. Commands never
// block; the end of playback (or a failure found while playing) is reported
// through Notify from the event loop of the UI thread, never from inside a
// command, so a handler may close the player and let it go.
class TMediaPlayer : public QObject
{
    Q_OBJECT

public:
    explicit TMediaPlayer(QObject *parent = nullptr);
    ~TMediaPlayer() override;
    Q_DISABLE_COPY(TMediaPlayer)

    // Opens the file, the output device chosen from it; false when it cannot
    // be played here (no such file, no sound device, no media backend).
    virtual bool Open(const QString &fileName) = 0;
    // Starts playback from the beginning; false when it cannot start.
    virtual bool Play() = 0;
    virtual void Stop() = 0;
    // Releases the file; nothing is reported after it.
    virtual void Close() = 0;
    virtual bool IsPlaying() const = 0;
    // Playback broke off with an error since Open.
    virtual bool Failed() const = 0;

signals:
    // Playback has ended or failed.
    void Notify();
};

// Where players and the system beep come from. The station plays through Qt
// Multimedia and beeps through the platform; tests install a fake.
class TMediaServices
{
public:
    virtual ~TMediaServices() = default;

    static TMediaServices &instance();
    // Installs a replacement (not owned); nullptr brings back the platform's.
    static void install(TMediaServices *services);

    virtual std::unique_ptr<TMediaPlayer> CreatePlayer() = 0;
    // One request for the system's default beep.
    virtual void Beep() = 0;
};

// Qt Multimedia behind TMediaPlayer. Nothing of Qt Multimedia is touched
// before Open, so a station whose alarms never sound never loads a backend.
class TQtMediaPlayer : public TMediaPlayer
{
    Q_OBJECT

public:
    explicit TQtMediaPlayer(QObject *parent = nullptr);
    ~TQtMediaPlayer() override;

    bool Open(const QString &fileName) override;
    bool Play() override;
    void Stop() override;
    void Close() override;
    bool IsPlaying() const override { return m_playing; }
    bool Failed() const override { return m_failed; }

private:
    void playbackStopped();
    void playbackFailed();
    // Notify, from the event loop.
    void report();

    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
    bool m_playing = false;
    bool m_failed = false;
    bool m_reportPending = false;
};

class TQtMediaServices : public TMediaServices
{
public:
    std::unique_ptr<TMediaPlayer> CreatePlayer() override;
    void Beep() override;
};

// A player that plays nothing and records what it was asked ("open <file>",
// "play", "stop", "close"). Finish() and Fail() stand in for the end of
// playback and for an error found while playing.
class TFakeMediaPlayer : public TMediaPlayer
{
    Q_OBJECT

public:
    explicit TFakeMediaPlayer(QObject *parent = nullptr);
    ~TFakeMediaPlayer() override;

    QStringList Commands;
    QString FileName;
    bool FailOpen = false;
    bool FailPlay = false;

    bool Open(const QString &fileName) override;
    bool Play() override;
    void Stop() override;
    void Close() override;
    bool IsPlaying() const override { return m_playing; }
    bool Failed() const override { return m_failed; }

    // Playback reached its end: stops and notifies.
    void Finish();
    // Playback broke off: stops, fails and notifies.
    void Fail();

signals:
    // Every command, as it is recorded.
    void Commanded(const QString &command);

private:
    void record(const QString &command);

    bool m_playing = false;
    bool m_failed = false;
    bool m_open = false;
};

// Fake services for the lifetime of the object: they count beeps and keep an
// eye on every player they made (a player that has been destroyed shows as
// null).
class TScopedFakeMedia : public TMediaServices
{
public:
    TScopedFakeMedia();
    ~TScopedFakeMedia() override;
    Q_DISABLE_COPY(TScopedFakeMedia)

    int Beeps = 0;
    QList<QPointer<TFakeMediaPlayer>> Players;
    // Settings of the next players made.
    bool FailOpen = false;
    bool FailPlay = false;

    std::unique_ptr<TMediaPlayer> CreatePlayer() override;
    void Beep() override { ++Beeps; }

    TFakeMediaPlayer *LastPlayer() const { return Players.isEmpty() ? nullptr : Players.last().data(); }
};
