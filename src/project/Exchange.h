#pragma once

#include "ExchangeFiles.h"
#include "SlotUser.h"
#include "Types.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QFile;
class QTimer;
class TProject;

// The exchange with the simulation program: every exchange tick reads the
// input files into the inputs' slots and, when a control changed, writes the
// outputs' slots to the output files; every display tick shows the inputs on
// the display instruments. Stream mode keeps the files open while it runs;
// "Dos Mode" opens each file for each access.
class TExchange : public QObject
{
    Q_OBJECT

public:
    explicit TExchange(TProject &project);
    ~TExchange() override;
    Q_DISABLE_COPY(TExchange)

    // What the exchange files dialog shows and changes.
    struct TSettings
    {
        // Exchange files in the order they are moved.
        QList<TFileDescription> InFiles;
        QList<TFileDescription> OutFiles;
        bool DosMode = false;
        // The exchange tick's interval in milliseconds; 0: no exchange ticks.
        int Period = 0;
    };
    TSettings Settings() const;
    // Takes the settings. A running exchange goes on with the files and the
    // mode as they are now: it opens them anew when a file or the mode
    // changed, and otherwise has the next tick write output files laid out
    // anew, not only when a control changes next. False when a file cannot
    // be opened (see ReopenFiles).
    bool Apply(const TSettings &settings);

    const QList<TFileDescription> &InFiles() const { return m_inFiles; }
    const QList<TFileDescription> &OutFiles() const { return m_outFiles; }
    bool DosMode() const { return m_dosMode; }
    // The project's own changes to the lists (its file read, a variable
    // deleted), and the mode: taken as they are, whatever runs.
    void setInFiles(const QList<TFileDescription> &files) { m_inFiles = files; }
    void setOutFiles(const QList<TFileDescription> &files) { m_outFiles = files; }
    void setDosMode(bool dosMode) { m_dosMode = dosMode; }
    // The old-style single files a project may still name.
    QString LegacyInFile() const { return m_legacyInFile; }
    QString LegacyOutFile() const { return m_legacyOutFile; }
    void setLegacyFiles(const QString &inFile, const QString &outFile);

    // The outputs go out at the next exchange tick.
    void MarkOutputsChanged() { m_outputsChanged = true; }
    bool OutputsChanged() const { return m_outputsChanged; }
    // Inside an exchange tick.
    bool IsBusy() const { return m_busy; }
    // Started and not stopped since (the flag a "Dos Mode" tick watches).
    bool IsStarted() const { return m_started; }
    size_t InHandleCount() const { return m_inHandles.size(); }
    size_t OutHandleCount() const { return m_outHandles.size(); }

    struct TExchangeHandle
    {
        QString FilePath;
        std::unique_ptr<QFile> File;  // stream mode only; "Dos Mode" binds the name
        // Stream mode: the encoded name and the file the handle reaches, so
        // that a tick sees with one stat whether the name went to another file.
        QByteArray NativePath;
        ExchangeFiles::TFileId Id;
    };

    // The display stops while one lives, and runs again after it when it ran
    // before and `resume` (asked at the end) says so.
    class TDisplayPause
    {
    public:
        TDisplayPause(TExchange &exchange, std::function<bool()> resume);
        ~TDisplayPause();
        Q_DISABLE_COPY(TDisplayPause)

    private:
        QPointer<TExchange> m_exchange;
        std::function<bool()> m_resume;
        bool m_wasDisplaying = false;
    };
    // The display stops until the exchange starts again; the exchange ticks go on.
    void StopDisplay();
    bool IsDisplaying() const;

    // Opens the files, starts both timers and writes the outputs once. False
    // when a file cannot be opened (or "Dos Mode" events stopped it again):
    // nothing runs then.
    bool StartExchange();
    void StopExchange();
    // The exchange runs exactly while the display timer runs for it (not
    // only for a demand, below).
    bool IsRunning() const;
    // While the exchange runs, opens the files anew for the lists and the
    // mode as they are now (the exchange files dialog changed them) and has
    // the next tick write the outputs. A file that cannot be opened stops
    // the exchange, as it would have kept it from starting. False then.
    bool ReopenFiles();

    // Runs `work` at the display timer's next event in place of that display
    // tick: work that must not run inside the caller's own call (an
    // automation client's). A stopped exchange has the timer run for this one
    // event and still counts as stopped; stopping the exchange meanwhile keeps
    // the timer going for it. A later demand replaces one still waiting.
    void DemandAtDisplayTick(std::function<void()> work);
    bool HasDisplayDemand() const { return bool(m_displayDemand); }

    // How often an exchange tick looks whether a file's name now reaches
    // another file (one stat a file): soon enough to follow a replaced file
    // at once for a person, rarely enough to cost the ticks next to nothing.
    static constexpr int ReplacementCheckInterval = 100;

    // The file the last opening of the files could not open, and why in the
    // system's words; empty after an opening that opened them all.
    struct TOpenFailure
    {
        QString FilePath;
        QString Reason;
    };
    // What the operator is told when a file kept the exchange from
    // starting; empty when none did.
    QString StartFailureMessage() const;

    bool FileStreamsInit();
    void FileStreamsFree();
    bool FilesVarInit();
    void FileVarFree();
    // Lays the input slots out after InFiles when that changed, and points
    // every instrument holding a slot that moved at its new place.
    void ArrangeInputSlots();
    // Lays the output slots out after OutFiles when that changed or an
    // output was linked anew, and points every control instrument whose
    // slot moved at its new place.
    void ArrangeOutputSlots();
    void UpdateInFiles();
    void UpdateInFilesVar();
    void UpdateOutFiles();
    void UpdateOutFilesVar();
    void ExchangeTimerTimer();
    void DisplayTimerTimer();
    // A control instrument reports a new value: it goes out at the next tick.
    void UpdateOutFile(TSlotUser &sender);
    // The project's instruments as they are at each use: rooms and
    // instruments come and go while the exchange runs.
    void setSlotUsers(TSlotUserWalk walk);

    // The ExchangeTimer interval; while the exchange runs, 0 stops the
    // exchange ticks and any other value starts them again.
    void setExchangeInterval(int milliseconds);

    // "000.dat" in the station's home folder, as the output and the input file.
    void CreateDefaultOutInFiles();
    // The old-style input (kind 0) or output (kind 1) file of a project.
    void OpenInputsFile(const QString &name, int kind);
    // What a new project starts from: no files, no legacy names.
    void Clear();

signals:
    void started();
    void stopped();

private:
    // Stream mode: writes every output file, or (`all` false) only those
    // that were replaced and opened again at this tick.
    void WriteOutputStreams(bool all);

    // The controls (`controls` true) or the displays.
    void ForEachSlotUser(bool controls, const TSlotUserVisit &visit) const;

    using THandles = std::vector<TExchangeHandle>;
    // One "Dos Mode" attempt on file k: false when the file list no longer
    // reaches it, which ends the loop.
    bool ReadInputOnce(size_t k);
    bool WriteOutputOnce(size_t k);
    void DosLoop(THandles TExchange::*handles, bool (TExchange::*attempt)(size_t));

    TProject &m_project;
    TSlotUserWalk m_slotUsers;
    QList<TFileDescription> m_inFiles;
    QList<TFileDescription> m_outFiles;
    QString m_legacyInFile;
    QString m_legacyOutFile;
    bool m_outputsChanged = false;
    bool m_busy = false;
    bool m_started = false;
    bool m_dosMode = false;
    THandles m_inHandles;
    THandles m_outHandles;
    // Object names "DisplayTimer" and "ExchangeTimer".
    QTimer *m_displayTimer = nullptr;
    QTimer *m_exchangeTimer = nullptr;
    TOpenFailure m_openFailure;
    std::function<void()> m_displayDemand;
    // The display timer runs for the demand alone, the exchange stopped.
    bool m_timerForDemand = false;
    QElapsedTimer m_replacementClock;
    // Whether this tick looks for replaced files.
    bool m_lookForReplacements = true;
};
