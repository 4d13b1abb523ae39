#include "SoundAlarm.h"

#include "toolkit/MediaPlayer.h"

#include <QFileInfo>

bool AlarmCondition(TBaseIndicator::TLimitType type, double value, double limit)
{
    switch (type) {
    case TBaseIndicator::ltMore:
        return value > limit;
    case TBaseIndicator::ltLess:
        return value < limit;
    case TBaseIndicator::ltMoreAndExact:
        return value >= limit;
    case TBaseIndicator::ltLessAndExact:
        return value <= limit;
    }
    return false;
}

QImage LoudspeakerPicture()
{
    // Every alarm of every room draws the same 32 x 32 picture.
    static const QImage picture(QStringLiteral(":/bitmaps/PALETTEBMP.bmp"), "BMP");
    return picture;
}

TSoundAlarm::TSoundAlarm(QWidget *parent)
    : TBaseIndicator(parent)
{
    setMode(Indicator);
    setHeight(34);
    setWidth(34);
}

TSoundAlarm::~TSoundAlarm()
{
    if (m_player) {
        disconnect(m_player.get(), nullptr, this, nullptr);
        m_player->Close();
    }
}

void TSoundAlarm::WriteCurrent(double value)
{
    storeCurrent(value);
    const bool active = AlarmCondition(m_limitType, value, m_limit);
    if (active == m_alarmActive)
        return;
    m_alarmActive = active;
    if (active)
        raiseAlarm();
}

void TSoundAlarm::setSoundFile(const QString &path)
{
    // Whether it exists is decided now; a file that turns up later is not
    // looked for again.
    m_soundFileExists = QFileInfo(path).isFile();
    m_soundFile = m_soundFileExists ? path : QString();
}

void TSoundAlarm::setLimit(double limit)
{
    if (m_limit == limit)
        return;
    m_limit = limit;
    WriteCurrent(Current());
}

void TSoundAlarm::setLimitType(TLimitType type)
{
    if (m_limitType == type)
        return;
    m_limitType = type;
    WriteCurrent(Current());
}

void TSoundAlarm::raiseAlarm()
{
    // A value read back from a file is not news: the alarm sounds only after
    // the value has left the range and come back.
    if (IsLoading())
        return;
    m_alarmActive = true;
    if (!m_soundFileExists) {
        beep();
        return;
    }
    // The sound in progress goes on; it is not started again.
    if (m_playing)
        return;

    m_playing = true;
    m_player = TMediaServices::instance().CreatePlayer();
    if (m_player) {
        connect(m_player.get(), &TMediaPlayer::Notify, this, &TSoundAlarm::playerNotify);
        if (m_player->Open(m_soundFile) && m_player->Play())
            return;
    }
    beep();
    releasePlayer();
    m_playing = false;
}

void TSoundAlarm::beep()
{
    TMediaServices &media = TMediaServices::instance();
    for (int i = 0; i < BeepRequests; ++i)
        media.Beep();
}

void TSoundAlarm::playerNotify()
{
    if (!m_player || m_player->IsPlaying() || !m_playing)
        return;
    const bool failed = m_player->Failed();
    m_playing = false;
    releasePlayer();
    // A sound that broke off is answered like one that could not start.
    if (failed)
        beep();
}

void TSoundAlarm::releasePlayer()
{
    if (!m_player)
        return;
    disconnect(m_player.get(), nullptr, this, nullptr);
    m_player->Close();
    // We may be inside the player's own report.
    m_player.release()->deleteLater();
}

void TSoundAlarm::Paint()
{
    TBaseIndicator::Paint();
    Canvas().StretchDraw(WorkRect(), LoudspeakerPicture());
}
