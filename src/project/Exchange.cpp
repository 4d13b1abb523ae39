// The exchange cycle: starting and stopping it with everything it switches
// on the main window, the exchange and display ticks, and the exchange files.
#include "app/MainForm.h"

#include "ExchangeFiles.h"
#include "instruments/BaseIndicator.h"
#include "rooms/CRForm.h"
#include "toolkit/Dialogs.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QLayout>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <utility>

namespace {

constexpr int CompactHeight = 120;
constexpr int CompactWidth = 200;
// "Dos Mode" keeps an input file open this long after reading it.
constexpr unsigned long DosReadPause = 10;

using THandle = TMainForm::TExchangeHandle;
using THandles = std::vector<THandle>;

// The description a handle serves at this tick: the list entry at the
// handle's position, while it still names the file the handle was opened
// for. The exchange files dialog may change the lists while we run; the
// handles stay those of the start, and a file that moved or went is left
// alone rather than fed another file's values.
const TFileDescription *DescriptionOf(const QList<TFileDescription> &files, const THandle &handle, size_t k)
{
    if (k >= size_t(files.size()) || files[qsizetype(k)].FilePath != handle.FilePath)
        return nullptr;
    return &files[qsizetype(k)];
}

bool OpenAll(const QList<TFileDescription> &files, QIODevice::OpenMode mode, THandles &handles)
{
    for (const TFileDescription &file : files) {
        auto opened = std::make_unique<QFile>(file.FilePath);
        if (!ExchangeFiles::OpenExisting(*opened, mode))
            return false;
        handles.push_back({file.FilePath, std::move(opened)});
    }
    return true;
}

void BindAll(const QList<TFileDescription> &files, THandles &handles)
{
    for (const TFileDescription &file : files)
        handles.push_back({file.FilePath, nullptr});
}

// How one "Dos Mode" attempt on a file ended.
enum class TAttempt {
    Completed,  // done, or nothing to do for this file at this tick
    Failed,     // a number of its Vars names no variable: try again
    Gone,       // the file list no longer reaches this file: the loop ends
};

// The description of file k for an attempt, or why there is none.
const TFileDescription *AttemptedFile(const QList<TFileDescription> &files, const THandle &handle, size_t k,
                                      TAttempt &outcome)
{
    outcome = k < size_t(files.size()) ? TAttempt::Completed : TAttempt::Gone;
    return DescriptionOf(files, handle, k);
}

// A file that cannot be opened is simply not read this time.
TAttempt ReadInputOnce(TMainForm &main, size_t k)
{
    const THandle &handle = main.InHandles[k];
    TAttempt outcome;
    const TFileDescription *description = AttemptedFile(main.InFiles, handle, k, outcome);
    if (!description)
        return outcome;
    const QList<qint32> &vars = description->Vars;
    const qsizetype known = ExchangeFiles::FirstUnknown(vars, main.InValues.size());
    QFile file(handle.FilePath);
    if (ExchangeFiles::OpenExisting(file, QIODevice::ReadWrite)) {
        ExchangeFiles::ReadInputs(file, vars, known, main.InValues);
        // The simulation program has always seen the file held open briefly after a read.
        QThread::msleep(DosReadPause);
    }
    return known == vars.size() ? TAttempt::Completed : TAttempt::Failed;
}

// A file that cannot be opened is simply not written this time.
TAttempt WriteOutputOnce(TMainForm &main, size_t k)
{
    const THandle &handle = main.OutHandles[k];
    TAttempt outcome;
    const TFileDescription *description = AttemptedFile(main.OutFiles, handle, k, outcome);
    if (!description)
        return outcome;
    const QList<qint32> &vars = description->Vars;
    const qsizetype known = ExchangeFiles::FirstUnknown(vars, main.OutValues.size());
    QFile file(handle.FilePath);
    if (ExchangeFiles::OpenExisting(file, QIODevice::ReadWrite))
        ExchangeFiles::WriteOutputs(file, vars, known, main.OutValues);
    return known == vars.size() ? TAttempt::Completed : TAttempt::Failed;
}

// The "Dos Mode" loop over one direction's files. Events run before every
// attempt, and any of them may stop the exchange, close the project (the
// handles, lists and slots go) or destroy the window, so everything is looked
// up again after them. When the exchange was running and has been stopped,
// the tick ends; during the start it is not running yet, and every file gets
// its one attempt.
void DosLoop(TMainForm &main, THandles TMainForm::*handles, TAttempt (*attempt)(TMainForm &, size_t))
{
    const QPointer<TMainForm> self(&main);
    const bool wasRunning = main.ExchangeRunning;
    for (size_t k = 0; k < (main.*handles).size(); ++k) {
        TAttempt outcome = TAttempt::Failed;
        do {
            QCoreApplication::processEvents();
            if (!self || k >= (main.*handles).size())
                return;
            outcome = attempt(main, k);
        } while (outcome == TAttempt::Failed && main.ExchangeRunning);
        if (outcome == TAttempt::Gone || (wasRunning && !main.ExchangeRunning))
            return;
    }
}

// Every instrument of every open room whose mode is `mode`.
template<typename Visit>
void ForEachInstrument(const TMainForm &main, TBaseIndicator::TControlMode mode, Visit visit)
{
    for (qsizetype r = 0; r < main.Rooms.size(); ++r) {
        TCRForm *room = main.Rooms[r].data();
        if (!room)
            continue;
        for (int i = 0; i < room->InstrumentCount(); ++i) {
            TBaseIndicator *instrument = room->Instrument(i);
            if (instrument && instrument->Mode() == mode)
                visit(*instrument);
        }
    }
}

void ShowView(QAction *item, QWidget *control, bool shown)
{
    item->setChecked(shown);
    control->setVisible(shown);
}

// Hiding or showing the views only posts a layout request to the splitter,
// whose answer in turn dirties the window's layout. The window's minimum
// size must follow before the resize, or the one of the full window would
// hold it above the compact height. Only layout requests are delivered
// here, no user events.
void ResizeNow(TMainForm &main, int width, int height)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QLayout *layout = main.layout())
        layout->activate();
    main.resize(width, height);
}

// Clears ExchangeBusy however a tick ends, unless the window went with it.
class TBusyTick
{
public:
    explicit TBusyTick(TMainForm &main)
        : m_main(&main)
    {
        main.ExchangeBusy = true;
    }
    ~TBusyTick()
    {
        if (m_main)
            m_main->ExchangeBusy = false;
    }
    Q_DISABLE_COPY(TBusyTick)

private:
    QPointer<TMainForm> m_main;
};

} // namespace

// ---------------------------------------------------------------------------
// Start and stop

void TMainForm::StartExcahge1Click()
{
    if (DisplayTimer->isActive())
        StopExchange();
    else
        StartExchange();
}

void TMainForm::StartExchange()
{
    if (DisplayTimer->isActive())
        return;
    if (!(DosMode ? FilesVarInit() : FileStreamsInit()))
        return;
    ExchangeBusy = false;
    DisplayTimer->start();
    // An interval of 0 means no exchange ticks at all, not a tick at every pass of the event loop.
    if (ExchangeTimer->interval() > 0)
        ExchangeTimer->start();
    ForEachInstrument(*this, TBaseIndicator::Control, [](TBaseIndicator &control) { control.SyncValue(); });

    const QPointer<TMainForm> self(this);
    if (DosMode)
        UpdateOutFilesVar();
    else
        UpdateOutFiles();
    // "Dos Mode" let events run: the window may be gone, or the exchange stopped again.
    if (!self || !DisplayTimer->isActive())
        return;

    StopBtn->setEnabled(true);
    RunBtn->setEnabled(false);
    if (!AutomationStarted)
        ShowView(RunToolBar1, RunTollBar, true);
    ShowView(IndicatorToolBar1, IndicatorToolBar, false);
    ShowView(ControlsToolBar1, ControlToolBar, false);
    ShowView(InPuts1, InListView, false);
    ShowView(Outs1, OutListView, false);
    ShowView(ProjectTree1, ProjectTreeView, false);
    if (height() > CompactHeight)
        SavedHeight = height();
    if (width() > CompactWidth)
        SavedWidth = width();
    RestoreTB->setEnabled(true);
    for (qsizetype r = 0; r < Rooms.size(); ++r)
        if (TCRForm *room = Rooms[r].data(); room && !room->Controlling)
            room->Control1Click();
    ResizeNow(*this, width(), CompactHeight);
    StartExcahge1->setText(QStringLiteral("&Останов"));
    ExchangeRunning = true;
}

void TMainForm::StopExchange()
{
    if (!DisplayTimer->isActive())
        return;
    ExchangeRunning = false;
    DisplayTimer->stop();
    ExchangeTimer->stop();
    if (DosMode)
        FileVarFree();
    else
        FileStreamsFree();
    // The first letter is a Latin C: the item has always read that way after a stop.
    StartExcahge1->setText(QStringLiteral("&Cтарт"));
    StopBtn->setEnabled(false);
    RunBtn->setEnabled(true);
    // Recorders restart their time axis here (ResetTime) once they exist.
}

void TMainForm::RestoreTBClick()
{
    ShowView(InPuts1, InListView, true);
    ShowView(Outs1, OutListView, true);
    ShowView(ProjectTree1, ProjectTreeView, true);
    RestoreTB->setEnabled(false);
    // A size never remembered (the window was compact already) is left as it is.
    ResizeNow(*this, SavedWidth > 0 ? SavedWidth : width(), SavedHeight > 0 ? SavedHeight : height());
}

void TMainForm::setExchangeInterval(int milliseconds)
{
    ExchangeTimer->setInterval(std::max(milliseconds, 0));
    if (!DisplayTimer->isActive())
        return;
    if (ExchangeTimer->interval() > 0)
        ExchangeTimer->start();
    else
        ExchangeTimer->stop();
}

// ---------------------------------------------------------------------------
// Handles

bool TMainForm::FileStreamsInit()
{
    THandles outputs;
    THandles inputs;
    const bool opened =
        OpenAll(OutFiles, QIODevice::ReadWrite, outputs) && OpenAll(InFiles, QIODevice::ReadOnly, inputs);
    // On failure the files opened so far close with the local lists.
    OutHandles = opened ? std::move(outputs) : THandles();
    InHandles = opened ? std::move(inputs) : THandles();
    return opened;
}

void TMainForm::FileStreamsFree()
{
    OutHandles.clear();
    InHandles.clear();
}

bool TMainForm::FilesVarInit()
{
    THandles outputs;
    THandles inputs;
    BindAll(OutFiles, outputs);
    BindAll(InFiles, inputs);
    OutHandles = std::move(outputs);
    InHandles = std::move(inputs);
    return true;
}

void TMainForm::FileVarFree()
{
    // Handles that carry a file (the mode changed while running) close it here too.
    FileStreamsFree();
}

// ---------------------------------------------------------------------------
// Moving the values

void TMainForm::UpdateInFiles()
{
    for (size_t k = 0; k < InHandles.size(); ++k) {
        QFile *file = InHandles[k].File.get();
        const TFileDescription *description = DescriptionOf(InFiles, InHandles[k], k);
        if (file && description)
            ExchangeFiles::ReadInputs(*file, description->Vars, description->Vars.size(), InValues);
    }
}

void TMainForm::UpdateOutFiles()
{
    for (size_t k = 0; k < OutHandles.size(); ++k) {
        QFile *file = OutHandles[k].File.get();
        const TFileDescription *description = DescriptionOf(OutFiles, OutHandles[k], k);
        if (file && description)
            ExchangeFiles::WriteOutputs(*file, description->Vars, description->Vars.size(), OutValues);
    }
}

void TMainForm::UpdateInFilesVar()
{
    DosLoop(*this, &TMainForm::InHandles, ReadInputOnce);
}

void TMainForm::UpdateOutFilesVar()
{
    DosLoop(*this, &TMainForm::OutHandles, WriteOutputOnce);
}

// ---------------------------------------------------------------------------
// Ticks

void TMainForm::ExchangeTimerTimer()
{
    if (ExchangeBusy)
        return;
    if (ExchangeTimer->interval() == 0) {
        ExchangeTimer->stop();
        return;
    }
    const QPointer<TMainForm> self(this);
    const TBusyTick busy(*this);
    const bool wasRunning = ExchangeRunning;
    if (DosMode)
        UpdateInFilesVar();
    else
        UpdateInFiles();
    if (!self || (wasRunning && !ExchangeRunning))
        return;
    if (OutputsChanged) {
        OutputsChanged = false;
        if (DosMode)
            UpdateOutFilesVar();
        else
            UpdateOutFiles();
    }
}

void TMainForm::DisplayTimerTimer()
{
    ForEachInstrument(*this, TBaseIndicator::Indicator, [](TBaseIndicator &display) { display.SyncValue(); });
}

void TMainForm::UpdateOutFile(TBaseIndicator *sender)
{
    if (!sender || !DisplayTimer->isActive())
        return;
    sender->SyncValue();
    OutputsChanged = true;
}

// ---------------------------------------------------------------------------
// Default and legacy files

void TMainForm::CreateDefaultOutInFiles()
{
    const QString name = ProgramDir + QStringLiteral("000.dat");
    // By default every output is read back as the input of the same position.
    ExchangeFiles::CreateEmptyIfMissing(name);
    OutFiles.append({name, {}});
    InFiles.append({name, {}});
}

void TMainForm::OpenInputsFile(const QString &name, QTreeWidget *list)
{
    if (list == InListView) {
        LegacyInFile = name;
        return;
    }
    if (list != OutListView)
        return;
    LegacyOutFile = name;
    if (!ExchangeFiles::RewriteLegacyOutputs(name, OutListView->topLevelItemCount()))
        TDialogs::instance().ShowMessage(
            QStringLiteral("Файл создать не удалось, попробуйте изменить имя файла"));
}
