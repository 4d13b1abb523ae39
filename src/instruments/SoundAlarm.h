#pragma once

#include "BaseIndicator.h"

#include <QImage>
#include <QString>

#include <memory>

class TMediaPlayer;

// Whether the value is in the alarm range of the limit.
bool AlarmCondition(TBaseIndicator::TLimitType type, double value, double limit);

// The loudspeaker picture the alarm shows (the resource "PALETTEBMP").
QImage LoudspeakerPicture();

// The sound alarm: a loudspeaker picture that plays its sound file once, or
// beeps, each time the linked input enters the alarm range of Limit. A value
// that stays in the range sounds nothing more, and leaving the range does not
// stop a sound. Always a display instrument; it reports no change.
class TSoundAlarm : public TBaseIndicator
{
    Q_OBJECT
    Q_PROPERTY(QString SoundFile READ SoundFile WRITE setSoundFile)
    Q_PROPERTY(double Limit READ Limit WRITE setLimit)
    Q_PROPERTY(TBaseIndicator::TLimitType LimitType READ LimitType WRITE setLimitType)

public:
    // The system beep is asked for this many times in a row.
    static constexpr int BeepRequests = 101;

    explicit TSoundAlarm(QWidget *parent = nullptr);
    ~TSoundAlarm() override;
    Q_DISABLE_COPY(TSoundAlarm)

    void WriteCurrent(double value) override;

    QString SoundFile() const { return m_soundFile; }
    // Keeps the path only when a file of that path exists now.
    void setSoundFile(const QString &path);
    bool SoundFileExists() const { return m_soundFileExists; }
    double Limit() const { return m_limit; }
    void setLimit(double limit);
    TLimitType LimitType() const { return m_limitType; }
    void setLimitType(TLimitType type);

    bool AlarmActive() const { return m_alarmActive; }
    bool Playing() const { return m_playing; }
    // Present only while a sound plays.
    TMediaPlayer *Player() const { return m_player.get(); }

    Q_INVOKABLE bool isSoundFileStored() const { return !m_soundFile.isEmpty(); }
    Q_INVOKABLE bool isLimitStored() const { return m_limit != 0.0; }

protected:
    void Paint() override;

private:
    void raiseAlarm();
    void beep();
    // The player's completion report.
    void playerNotify();
    // Closes the player and lets it go once its report is over.
    void releasePlayer();

    QString m_soundFile;
    bool m_soundFileExists = false;
    double m_limit = 0.0;
    TLimitType m_limitType = ltMore;
    bool m_alarmActive = false;
    bool m_playing = false;
    std::unique_ptr<TMediaPlayer> m_player;
};
