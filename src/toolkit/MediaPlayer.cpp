/*
 * Plays a sound file through Qt Multimedia, or only records the requests in a fake, behind a
 * services object that can be swapped at run time. A caller takes a player from the current
 * services, then calls Open before Play. In the Qt player, backend signals end in two private
 * handlers that act on m_playing and queue a single Notify. The fake has no backend: its Finish
 * and Fail emit Notify directly, before they return.
 */
#include "MediaPlayer.h"

#include <QApplication>
#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace {

TMediaServices *installedServices = nullptr;

} // namespace

TMediaPlayer::TMediaPlayer(QObject *parent)
    : QObject(parent)
{
}

TMediaPlayer::~TMediaPlayer() = default;

TMediaServices &TMediaServices::instance()
{
    // Built on the first call even when a replacement is installed, and it lasts until the program
    // exits.
    static TQtMediaServices platform;
    return installedServices ? *installedServices : platform;
}

void TMediaServices::install(TMediaServices *services)
{
    installedServices = services;
}

// ---------------------------------------------------------------------------
// Qt Multimedia

TQtMediaPlayer::TQtMediaPlayer(QObject *parent)
    : TMediaPlayer(parent)
{
}

TQtMediaPlayer::~TQtMediaPlayer()
{
    Close();
}

bool TQtMediaPlayer::Open(const QString &fileName)
{
    // Opening again drops the previous player and its pending report, so the old file's end is not
    // taken for the new one's.
    Close();
    m_failed = false;
    if (!QFileInfo(fileName).isFile())
        return false;
    // Without a sound device a backend may accept the file and then never
    // finish it; the caller beeps instead.
    if (QMediaDevices::defaultAudioOutput().isNull())
        return false;

    m_player = std::make_unique<QMediaPlayer>();
    if (!m_player->isAvailable()) {
        Close();
        return false;
    }
    // An output made without a device follows the system's default one.
    m_output = std::make_unique<QAudioOutput>();
    m_player->setAudioOutput(m_output.get());
    // Connected before setSource, so an error raised inside that call already sets m_failed for
    // the check below. As m_playing is still false, such an error is told by the return value
    // alone, without a Notify.
    connect(m_player.get(), &QMediaPlayer::errorOccurred, this, [this] { playbackFailed(); });
    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::InvalidMedia)
                    playbackFailed();
            });
    connect(m_player.get(), &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState state) {
                if (state == QMediaPlayer::StoppedState)
                    playbackStopped();
            });
    m_player->setSource(QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()));
    if (m_player->error() != QMediaPlayer::NoError || m_failed) {
        Close();
        return false;
    }
    return true;
}

bool TQtMediaPlayer::Play()
{
    if (!m_player || m_failed)
        return false;
    m_player->setPosition(0);
    // Set before play(), because a signal raised inside that call is ignored while m_playing is
    // false.
    m_playing = true;
    m_player->play();
    if (m_player->error() != QMediaPlayer::NoError || m_failed) {
        m_playing = false;
        return false;
    }
    return true;
}

void TQtMediaPlayer::Stop()
{
    // Stopped on request: nothing to report.
    m_playing = false;
    if (m_player)
        m_player->stop();
}

void TQtMediaPlayer::Close()
{
    m_playing = false;
    // Disarms a report already in the event queue: its lambda finds the flag down and emits
    // nothing.
    m_reportPending = false;
    if (m_player) {
        // Disconnected before stop(), whose state change would otherwise call back into an object
        // that is closing.
        disconnect(m_player.get(), nullptr, this, nullptr);
        m_player->stop();
    }
    // The player lets go of its output first.
    m_player.reset();
    m_output.reset();
}

void TQtMediaPlayer::playbackStopped()
{
    if (!m_playing)
        return;
    m_playing = false;
    report();
}

void TQtMediaPlayer::playbackFailed()
{
    // Recorded even when nothing is playing, since Open and Play read it. If an error and then
    // StoppedState arrive during playback, the first clears m_playing and queues the report, and
    // the second returns early.
    m_failed = true;
    if (!m_playing)
        return;
    m_playing = false;
    report();
}

void TQtMediaPlayer::report()
{
    // A backend may signal from inside play() or twice for one end (error,
    // then stopped); the owner hears of it once, from the event loop.
    if (m_reportPending)
        return;
    m_reportPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_reportPending)
                return;
            // Lowered before the emit, so a handler that plays again can get a new report; no
            // member is touched afterwards.
            m_reportPending = false;
            emit Notify();
        },
        Qt::QueuedConnection);
}

std::unique_ptr<TMediaPlayer> TQtMediaServices::CreatePlayer()
{
    return std::make_unique<TQtMediaPlayer>();
}

void TQtMediaServices::Beep()
{
    // The platform is there only under a GUI application.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}

// ---------------------------------------------------------------------------
// The fake

TFakeMediaPlayer::TFakeMediaPlayer(QObject *parent)
    : TMediaPlayer(parent)
{
}

TFakeMediaPlayer::~TFakeMediaPlayer() = default;

bool TFakeMediaPlayer::Open(const QString &fileName)
{
    record(QStringLiteral("open ") + fileName);
    if (FailOpen)
        return false;
    // A refused Open leaves the earlier file name and state as they were.
    FileName = fileName;
    m_open = true;
    m_failed = false;
    return true;
}

bool TFakeMediaPlayer::Play()
{
    record(QStringLiteral("play"));
    if (FailPlay || !m_open)
        return false;
    m_playing = true;
    return true;
}

void TFakeMediaPlayer::Stop()
{
    record(QStringLiteral("stop"));
    m_playing = false;
}

void TFakeMediaPlayer::Close()
{
    record(QStringLiteral("close"));
    m_playing = false;
    m_open = false;
}

void TFakeMediaPlayer::record(const QString &command)
{
    // Listed before the signal goes out and before the command takes effect, so a directly
    // connected listener can still set FailOpen or FailPlay for this very call.
    Commands << command;
    emit Commanded(command);
}

void TFakeMediaPlayer::Finish()
{
    if (!m_playing)
        return;
    m_playing = false;
    emit Notify();
}

void TFakeMediaPlayer::Fail()
{
    if (!m_playing)
        return;
    m_playing = false;
    // Set before the emit so that a handler sees Failed() as true; it stays set until the next
    // successful Open.
    m_failed = true;
    emit Notify();
}

TScopedFakeMedia::TScopedFakeMedia()
{
    TMediaServices::install(this);
}

TScopedFakeMedia::~TScopedFakeMedia()
{
    // Returns to the platform's services, not to those installed earlier, so the lifetimes of two
    // such objects must not overlap.
    TMediaServices::install(nullptr);
}

std::unique_ptr<TMediaPlayer> TScopedFakeMedia::CreatePlayer()
{
    auto player = std::make_unique<TFakeMediaPlayer>();
    player->FailOpen = FailOpen;
    player->FailPlay = FailPlay;
    Players << QPointer<TFakeMediaPlayer>(player.get());
    return player;
}
