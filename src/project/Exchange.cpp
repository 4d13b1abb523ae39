// The exchange cycle: starting and stopping it, the exchange and display
// ticks, and the exchange files.
#include "Exchange.h"

#include "ExchangeFiles.h"
#include "Project.h"
#include "toolkit/Dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QStandardItemModel>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

constexpr int TimerInterval = 40;
// "Dos Mode" keeps an input file open this long after reading it.
constexpr unsigned long DosReadPause = 10;

using THandle = TExchange::TExchangeHandle;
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

bool OpenAll(const QList<TFileDescription> &files, QIODevice::OpenMode mode, THandles &handles,
             TExchange::TOpenFailure &failure)
{
    for (const TFileDescription &file : files) {
        auto opened = std::make_unique<QFile>(file.FilePath);
        if (!ExchangeFiles::OpenExisting(*opened, mode, &failure.Reason)) {
            failure.FilePath = file.FilePath;
            return false;
        }
        const ExchangeFiles::TFileId id = ExchangeFiles::IdOf(*opened);
        handles.push_back({file.FilePath, std::move(opened), QFile::encodeName(file.FilePath), id});
    }
    return true;
}

// Programs that write safely delete the file and write it anew, or write
// another and rename it over the old one; our handle would keep the old file
// alive and go on with it for ever. So every tick asks which file the name
// reaches now (one stat) and opens that one when it is another. When it
// cannot be opened (not there yet, not a regular file), the old handle stays
// and the next tick looks again. True when the handle reaches another file.
bool FollowReplacement(THandle &handle, QIODevice::OpenMode mode)
{
    const std::optional<ExchangeFiles::TFileId> named = ExchangeFiles::IdOf(handle.NativePath);
    if (!named || *named == handle.Id)
        return false;
    auto reopened = std::make_unique<QFile>(handle.FilePath);
    if (!ExchangeFiles::OpenExisting(*reopened, mode))
        return false;
    handle.Id = ExchangeFiles::IdOf(*reopened);
    handle.File = std::move(reopened);
    return true;
}

void BindAll(const QList<TFileDescription> &files, THandles &handles)
{
    for (const TFileDescription &file : files)
        handles.push_back({file.FilePath, nullptr, {}, {}});
}

// One "Dos Mode" attempt on file k: false when the file list no longer
// reaches it, which ends the loop. A number that names no variable is passed
// over as in stream mode, so an attempt always completes.
bool ReadInputOnce(TExchange &main, TProject &project, size_t k)
{
    if (k >= size_t(main.InFiles.size()))
        return false;
    const THandle &handle = main.InHandles[k];
    const TFileDescription *description = DescriptionOf(main.InFiles, handle, k);
    QFile file(handle.FilePath);
    // A file that cannot be opened is simply not read this time.
    if (description && ExchangeFiles::OpenExisting(file, QIODevice::ReadWrite)) {
        main.ArrangeInputSlots();
        ExchangeFiles::ReadInputs(file, project.InValues, k);
        // The simulation program has always seen the file held open briefly after a read.
        QThread::msleep(DosReadPause);
    }
    return true;
}

bool WriteOutputOnce(TExchange &main, TProject &project, size_t k)
{
    if (k >= size_t(main.OutFiles.size()))
        return false;
    const THandle &handle = main.OutHandles[k];
    const TFileDescription *description = DescriptionOf(main.OutFiles, handle, k);
    QFile file(handle.FilePath);
    // A file that cannot be opened is simply not written this time.
    if (description && ExchangeFiles::OpenExisting(file, QIODevice::ReadWrite)) {
        main.ArrangeOutputSlots();
        ExchangeFiles::WriteOutputs(file, project.OutValues, k);
    }
    return true;
}

// The "Dos Mode" loop over one direction's files. Events run before every
// attempt, and any of them may stop the exchange, close the project (the
// handles, lists and slots go) or destroy the project, so everything is
// looked up again after them. When the exchange was running and has been
// stopped, the tick ends.
void DosLoop(TExchange &main, TProject &project, THandles TExchange::*handles,
             bool (*attempt)(TExchange &, TProject &, size_t))
{
    const QPointer<TExchange> self(&main);
    const bool wasRunning = main.ExchangeRunning;
    for (size_t k = 0; k < (main.*handles).size(); ++k) {
        QCoreApplication::processEvents();
        if (!self || k >= (main.*handles).size())
            return;
        if (!attempt(main, project, k) || (wasRunning && !main.ExchangeRunning))
            return;
    }
}

// Clears ExchangeBusy however a tick ends, unless the exchange went with it.
class TBusyTick
{
public:
    explicit TBusyTick(TExchange &main)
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
    QPointer<TExchange> m_main;
};

} // namespace

// ---------------------------------------------------------------------------
// Start and stop

TExchange::TExchange(TProject &project)
    : QObject(&project)
    , m_project(project)
{
    DisplayTimer = new QTimer(this);
    DisplayTimer->setInterval(TimerInterval);
    ExchangeTimer = new QTimer(this);
    ExchangeTimer->setInterval(TimerInterval);
    connect(DisplayTimer, &QTimer::timeout, this, &TExchange::DisplayTimerTimer);
    connect(ExchangeTimer, &QTimer::timeout, this, &TExchange::ExchangeTimerTimer);
}

TExchange::~TExchange() = default;

bool TExchange::IsRunning() const
{
    return DisplayTimer->isActive() && !m_timerForDemand;
}

bool TExchange::StartExchange()
{
    if (IsRunning())
        return false;
    if (!(DosMode ? FilesVarInit() : FileStreamsInit()))
        return false;
    ExchangeBusy = false;
    m_timerForDemand = false;
    DisplayTimer->start();
    // An interval of 0 means no exchange ticks at all, not a tick at every pass of the event loop.
    if (ExchangeTimer->interval() > 0)
        ExchangeTimer->start();
    ForEachSlotUser(true, [](TSlotUser &control) { control.SyncValue(); });

    const QPointer<TExchange> self(this);
    if (DosMode)
        UpdateOutFilesVar();
    else
        UpdateOutFiles();
    // "Dos Mode" let events run: the project may be gone, or the exchange stopped again.
    if (!self || !IsRunning())
        return false;

    ExchangeRunning = true;
    emit started();
    return true;
}

bool TExchange::ReopenFiles()
{
    if (!IsRunning())
        return true;
    // Freeing closes the handles of either mode.
    FileStreamsFree();
    if (DosMode ? FilesVarInit() : FileStreamsInit()) {
        OutputsChanged = true;
        return true;
    }
    StopExchange();
    return false;
}

void TExchange::StopExchange()
{
    if (!IsRunning())
        return;
    ExchangeRunning = false;
    DisplayTimer->stop();
    ExchangeTimer->stop();
    if (DosMode)
        FileVarFree();
    else
        FileStreamsFree();
    // A demand still waiting gets its display timer event all the same.
    if (m_displayDemand) {
        m_timerForDemand = true;
        DisplayTimer->start();
    }
    emit stopped();
}

void TExchange::DemandAtDisplayTick(std::function<void()> work)
{
    m_displayDemand = std::move(work);
    if (!DisplayTimer->isActive()) {
        m_timerForDemand = true;
        DisplayTimer->start();
    }
}

void TExchange::setExchangeInterval(int milliseconds)
{
    ExchangeTimer->setInterval(std::max(milliseconds, 0));
    if (!IsRunning())
        return;
    if (ExchangeTimer->interval() > 0)
        ExchangeTimer->start();
    else
        ExchangeTimer->stop();
}

// ---------------------------------------------------------------------------
// Handles

bool TExchange::FileStreamsInit()
{
    THandles outputs;
    THandles inputs;
    m_openFailure = {};
    const bool opened = OpenAll(OutFiles, QIODevice::ReadWrite, outputs, m_openFailure)
                        && OpenAll(InFiles, QIODevice::ReadOnly, inputs, m_openFailure);
    // On failure the files opened so far close with the local lists.
    OutHandles = opened ? std::move(outputs) : THandles();
    InHandles = opened ? std::move(inputs) : THandles();
    return opened;
}

void TExchange::FileStreamsFree()
{
    OutHandles.clear();
    InHandles.clear();
}

QString TExchange::StartFailureMessage() const
{
    if (m_openFailure.FilePath.isEmpty())
        return {};
    return QStringLiteral("Обмен не запущен: невозможно открыть файл обмена %1! %2")
        .arg(QDir::toNativeSeparators(m_openFailure.FilePath), m_openFailure.Reason);
}

bool TExchange::FilesVarInit()
{
    m_openFailure = {};
    THandles outputs;
    THandles inputs;
    BindAll(OutFiles, outputs);
    BindAll(InFiles, inputs);
    OutHandles = std::move(outputs);
    InHandles = std::move(inputs);
    return true;
}

void TExchange::FileVarFree()
{
    // Handles that carry a file (the mode changed while running) close it here too.
    FileStreamsFree();
}

// ---------------------------------------------------------------------------
// Moving the values

void TExchange::ArrangeInputSlots()
{
    const std::optional<ExchangeFiles::TSlotMoves> moves = m_project.InValues.Arrange(InFiles);
    if (!moves || !m_slotUsers)
        return;
    m_slotUsers([&](TSlotUser &user) {
        for (int entry = 0; entry < user.SlotCount(); ++entry)
            if (double *slot = user.Slot(entry))
                user.setSlot(entry, moves->Relinked(slot));
    });
}

void TExchange::ArrangeOutputSlots()
{
    if (m_project.OutValues.ArrangedFor(OutFiles))
        return;
    std::vector<const double *> held;
    ForEachSlotUser(true, [&](TSlotUser &control) {
        if (control.Slot(0))
            held.push_back(control.Slot(0));
    });
    const ExchangeFiles::TSlotMoves moves = m_project.OutValues.Arrange(OutFiles, std::move(held));
    // Nothing ran in between: the walk meets the same controls in the same order.
    ForEachSlotUser(true, [&](TSlotUser &control) {
        if (double *slot = control.Slot(0))
            control.setSlot(0, moves.Relinked(slot));
    });
}

void TExchange::UpdateInFiles()
{
    ArrangeInputSlots();
    for (size_t k = 0; k < InHandles.size(); ++k) {
        THandle &handle = InHandles[k];
        const TFileDescription *description = DescriptionOf(InFiles, handle, k);
        if (!handle.File || !description)
            continue;
        if (m_lookForReplacements)
            FollowReplacement(handle, QIODevice::ReadOnly);
        ExchangeFiles::ReadInputs(*handle.File, m_project.InValues, k);
    }
}

void TExchange::UpdateOutFiles()
{
    WriteOutputStreams(true);
}

void TExchange::WriteOutputStreams(bool all)
{
    ArrangeOutputSlots();
    for (size_t k = 0; k < OutHandles.size(); ++k) {
        THandle &handle = OutHandles[k];
        const TFileDescription *description = DescriptionOf(OutFiles, handle, k);
        if (!handle.File || !description)
            continue;
        if ((m_lookForReplacements && FollowReplacement(handle, QIODevice::ReadWrite)) || all)
            ExchangeFiles::WriteOutputs(*handle.File, m_project.OutValues, k);
    }
}

void TExchange::UpdateInFilesVar()
{
    DosLoop(*this, m_project, &TExchange::InHandles, ReadInputOnce);
}

void TExchange::UpdateOutFilesVar()
{
    DosLoop(*this, m_project, &TExchange::OutHandles, WriteOutputOnce);
}

// ---------------------------------------------------------------------------
// Ticks

void TExchange::ExchangeTimerTimer()
{
    if (ExchangeBusy)
        return;
    if (ExchangeTimer->interval() == 0) {
        ExchangeTimer->stop();
        return;
    }
    const QPointer<TExchange> self(this);
    const TBusyTick busy(*this);
    const bool wasRunning = ExchangeRunning;
    m_lookForReplacements = !m_replacementClock.isValid() || m_replacementClock.hasExpired(ReplacementCheckInterval);
    if (m_lookForReplacements)
        m_replacementClock.restart();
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
    } else if (!DosMode && m_lookForReplacements) {
        // A replaced output file gets the current values at once, as every
        // file got them at the start, rather than at the next change of a
        // control, which may be a long way off.
        WriteOutputStreams(false);
    }
}

void TExchange::DisplayTimerTimer()
{
    if (m_displayDemand) {
        const std::function<void()> work = std::exchange(m_displayDemand, nullptr);
        // The timer ran for the demand alone: it goes off before the work,
        // which may start the exchange itself.
        if (m_timerForDemand) {
            m_timerForDemand = false;
            DisplayTimer->stop();
        }
        work();
        return;
    }
    ForEachSlotUser(false, [](TSlotUser &display) { display.SyncValue(); });
}

void TExchange::UpdateOutFile(TSlotUser &sender)
{
    if (!IsRunning())
        return;
    sender.SyncValue();
    OutputsChanged = true;
}

void TExchange::setSlotUsers(TSlotUserWalk walk)
{
    m_slotUsers = std::move(walk);
}

void TExchange::ForEachSlotUser(bool controls, const TSlotUserVisit &visit) const
{
    if (!m_slotUsers)
        return;
    m_slotUsers([&](TSlotUser &user) {
        if (user.IsControl() == controls)
            visit(user);
    });
}

// ---------------------------------------------------------------------------
// Default and legacy files

void TExchange::CreateDefaultOutInFiles()
{
    const QString name = m_project.ProgramDir + QStringLiteral("000.dat");
    // By default every output is read back as the input of the same position.
    ExchangeFiles::CreateEmptyIfMissing(name);
    OutFiles.append({name, {}});
    InFiles.append({name, {}});
}

void TExchange::OpenInputsFile(const QString &name, int kind)
{
    if (kind == TProject::InputKind) {
        LegacyInFile = name;
        return;
    }
    if (kind != TProject::OutputKind)
        return;
    LegacyOutFile = name;
    if (!ExchangeFiles::RewriteLegacyOutputs(name, m_project.Outputs()->rowCount()))
        TDialogs::instance().ShowMessage(
            QStringLiteral("Файл создать не удалось, попробуйте изменить имя файла"));
}

void TExchange::Clear()
{
    InFiles.clear();
    OutFiles.clear();
    LegacyInFile.clear();
    LegacyOutFile.clear();
    OutputsChanged = false;
}
