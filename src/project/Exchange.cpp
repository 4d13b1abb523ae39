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
#include <QScopeGuard>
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

QStringList PathsOf(const QList<TFileDescription> &files)
{
    QStringList paths;
    for (const TFileDescription &file : files)
        paths << file.FilePath;
    return paths;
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

} // namespace

// ---------------------------------------------------------------------------
// Start and stop

TExchange::TExchange(TProject &project)
    : QObject(&project)
    , m_project(project)
{
    m_displayTimer = new QTimer(this);
    m_displayTimer->setObjectName(QStringLiteral("DisplayTimer"));
    m_displayTimer->setInterval(TimerInterval);
    m_exchangeTimer = new QTimer(this);
    m_exchangeTimer->setObjectName(QStringLiteral("ExchangeTimer"));
    m_exchangeTimer->setInterval(TimerInterval);
    connect(m_displayTimer, &QTimer::timeout, this, &TExchange::DisplayTimerTimer);
    connect(m_exchangeTimer, &QTimer::timeout, this, &TExchange::ExchangeTimerTimer);
}

TExchange::~TExchange() = default;

bool TExchange::IsRunning() const
{
    return m_displayTimer->isActive() && !m_timerForDemand;
}

bool TExchange::StartExchange()
{
    if (IsRunning())
        return false;
    if (!(m_dosMode ? FilesVarInit() : FileStreamsInit()))
        return false;
    m_busy = false;
    m_timerForDemand = false;
    m_displayTimer->start();
    // An interval of 0 means no exchange ticks at all, not a tick at every pass of the event loop.
    if (m_exchangeTimer->interval() > 0)
        m_exchangeTimer->start();
    ForEachSlotUser(true, [](TSlotUser &control) { control.SyncValue(); });

    const QPointer<TExchange> self(this);
    if (m_dosMode)
        UpdateOutFilesVar();
    else
        UpdateOutFiles();
    // "Dos Mode" let events run: the project may be gone, or the exchange stopped again.
    if (!self || !IsRunning())
        return false;

    m_started = true;
    emit started();
    return true;
}

TExchange::TSettings TExchange::Settings() const
{
    return {m_inFiles, m_outFiles, m_dosMode, m_exchangeTimer->interval()};
}

bool TExchange::Apply(const TSettings &settings)
{
    const bool filesMoved = settings.DosMode != m_dosMode || PathsOf(settings.InFiles) != PathsOf(m_inFiles)
                            || PathsOf(settings.OutFiles) != PathsOf(m_outFiles);
    const bool outputsMoved = settings.OutFiles != m_outFiles;
    m_dosMode = settings.DosMode;
    m_inFiles = settings.InFiles;
    m_outFiles = settings.OutFiles;
    setExchangeInterval(settings.Period);
    if (filesMoved)
        return ReopenFiles();
    if (outputsMoved && IsRunning())
        m_outputsChanged = true;
    return true;
}

void TExchange::setLegacyFiles(const QString &inFile, const QString &outFile)
{
    m_legacyInFile = inFile;
    m_legacyOutFile = outFile;
}

bool TExchange::IsDisplaying() const
{
    return m_displayTimer->isActive();
}

void TExchange::StopDisplay()
{
    m_displayTimer->stop();
}

TExchange::TDisplayPause::TDisplayPause(TExchange &exchange, std::function<bool()> resume)
    : m_exchange(&exchange)
    , m_resume(std::move(resume))
    , m_wasDisplaying(exchange.IsDisplaying())
{
    exchange.StopDisplay();
}

TExchange::TDisplayPause::~TDisplayPause()
{
    if (m_exchange && m_wasDisplaying && m_resume())
        m_exchange->m_displayTimer->start();
}

bool TExchange::ReopenFiles()
{
    if (!IsRunning())
        return true;
    // Freeing closes the handles of either mode.
    FileStreamsFree();
    if (m_dosMode ? FilesVarInit() : FileStreamsInit()) {
        m_outputsChanged = true;
        return true;
    }
    StopExchange();
    return false;
}

void TExchange::StopExchange()
{
    if (!IsRunning())
        return;
    m_started = false;
    m_displayTimer->stop();
    m_exchangeTimer->stop();
    if (m_dosMode)
        FileVarFree();
    else
        FileStreamsFree();
    // A demand still waiting gets its display timer event all the same.
    if (m_displayDemand) {
        m_timerForDemand = true;
        m_displayTimer->start();
    }
    emit stopped();
}

void TExchange::DemandAtDisplayTick(std::function<void()> work)
{
    m_displayDemand = std::move(work);
    if (!m_displayTimer->isActive()) {
        m_timerForDemand = true;
        m_displayTimer->start();
    }
}

void TExchange::setExchangeInterval(int milliseconds)
{
    m_exchangeTimer->setInterval(std::max(milliseconds, 0));
    if (!IsRunning())
        return;
    if (m_exchangeTimer->interval() > 0)
        m_exchangeTimer->start();
    else
        m_exchangeTimer->stop();
}

// ---------------------------------------------------------------------------
// Handles

bool TExchange::FileStreamsInit()
{
    THandles outputs;
    THandles inputs;
    m_openFailure = {};
    const bool opened = OpenAll(m_outFiles, QIODevice::ReadWrite, outputs, m_openFailure)
                        && OpenAll(m_inFiles, QIODevice::ReadOnly, inputs, m_openFailure);
    // On failure the files opened so far close with the local lists.
    m_outHandles = opened ? std::move(outputs) : THandles();
    m_inHandles = opened ? std::move(inputs) : THandles();
    return opened;
}

void TExchange::FileStreamsFree()
{
    m_outHandles.clear();
    m_inHandles.clear();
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
    BindAll(m_outFiles, outputs);
    BindAll(m_inFiles, inputs);
    m_outHandles = std::move(outputs);
    m_inHandles = std::move(inputs);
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
    const std::optional<ExchangeFiles::TSlotMoves> moves = m_project.InValues.Arrange(m_inFiles);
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
    if (m_project.OutValues.ArrangedFor(m_outFiles))
        return;
    std::vector<const double *> held;
    ForEachSlotUser(true, [&](TSlotUser &control) {
        if (control.Slot(0))
            held.push_back(control.Slot(0));
    });
    const ExchangeFiles::TSlotMoves moves = m_project.OutValues.Arrange(m_outFiles, std::move(held));
    // Nothing ran in between: the walk meets the same controls in the same order.
    ForEachSlotUser(true, [&](TSlotUser &control) {
        if (double *slot = control.Slot(0))
            control.setSlot(0, moves.Relinked(slot));
    });
}

void TExchange::UpdateInFiles()
{
    ArrangeInputSlots();
    for (size_t k = 0; k < m_inHandles.size(); ++k) {
        THandle &handle = m_inHandles[k];
        const TFileDescription *description = DescriptionOf(m_inFiles, handle, k);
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
    for (size_t k = 0; k < m_outHandles.size(); ++k) {
        THandle &handle = m_outHandles[k];
        const TFileDescription *description = DescriptionOf(m_outFiles, handle, k);
        if (!handle.File || !description)
            continue;
        if ((m_lookForReplacements && FollowReplacement(handle, QIODevice::ReadWrite)) || all)
            ExchangeFiles::WriteOutputs(*handle.File, m_project.OutValues, k);
    }
}

void TExchange::UpdateInFilesVar()
{
    DosLoop(&TExchange::m_inHandles, &TExchange::ReadInputOnce);
}

void TExchange::UpdateOutFilesVar()
{
    DosLoop(&TExchange::m_outHandles, &TExchange::WriteOutputOnce);
}

// A number that names no variable is passed over as in stream mode, so an
// attempt always completes.
bool TExchange::ReadInputOnce(size_t k)
{
    if (k >= size_t(m_inFiles.size()))
        return false;
    const THandle &handle = m_inHandles[k];
    const TFileDescription *description = DescriptionOf(m_inFiles, handle, k);
    QFile file(handle.FilePath);
    // A file that cannot be opened is simply not read this time.
    if (description && ExchangeFiles::OpenExisting(file, QIODevice::ReadWrite)) {
        ArrangeInputSlots();
        ExchangeFiles::ReadInputs(file, m_project.InValues, k);
        // The simulation program has always seen the file held open briefly after a read.
        QThread::msleep(DosReadPause);
    }
    return true;
}

bool TExchange::WriteOutputOnce(size_t k)
{
    if (k >= size_t(m_outFiles.size()))
        return false;
    const THandle &handle = m_outHandles[k];
    const TFileDescription *description = DescriptionOf(m_outFiles, handle, k);
    QFile file(handle.FilePath);
    // A file that cannot be opened is simply not written this time.
    if (description && ExchangeFiles::OpenExisting(file, QIODevice::ReadWrite)) {
        ArrangeOutputSlots();
        ExchangeFiles::WriteOutputs(file, m_project.OutValues, k);
    }
    return true;
}

// The "Dos Mode" loop over one direction's files. Events run before every
// attempt, and any of them may stop the exchange, close the project (the
// handles, lists and slots go) or destroy the project, so everything is
// looked up again after them. When the exchange was running and has been
// stopped, the tick ends.
void TExchange::DosLoop(THandles TExchange::*handles, bool (TExchange::*attempt)(size_t))
{
    const QPointer<TExchange> self(this);
    const bool wasRunning = m_started;
    for (size_t k = 0; k < (this->*handles).size(); ++k) {
        QCoreApplication::processEvents();
        if (!self || k >= (this->*handles).size())
            return;
        if (!(this->*attempt)(k) || (wasRunning && !m_started))
            return;
    }
}

// ---------------------------------------------------------------------------
// Ticks

void TExchange::ExchangeTimerTimer()
{
    if (m_busy)
        return;
    if (m_exchangeTimer->interval() == 0) {
        m_exchangeTimer->stop();
        return;
    }
    const QPointer<TExchange> self(this);
    // Cleared however the tick ends, unless the exchange went with it.
    m_busy = true;
    const auto notBusy = qScopeGuard([self] {
        if (self)
            self->m_busy = false;
    });
    const bool wasRunning = m_started;
    m_lookForReplacements = !m_replacementClock.isValid() || m_replacementClock.hasExpired(ReplacementCheckInterval);
    if (m_lookForReplacements)
        m_replacementClock.restart();
    if (m_dosMode)
        UpdateInFilesVar();
    else
        UpdateInFiles();
    if (!self || (wasRunning && !m_started))
        return;
    if (m_outputsChanged) {
        m_outputsChanged = false;
        if (m_dosMode)
            UpdateOutFilesVar();
        else
            UpdateOutFiles();
    } else if (!m_dosMode && m_lookForReplacements) {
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
            m_displayTimer->stop();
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
    m_outputsChanged = true;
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
    m_outFiles.append({name, {}});
    m_inFiles.append({name, {}});
}

void TExchange::OpenInputsFile(const QString &name, int kind)
{
    if (kind == TProject::InputKind) {
        m_legacyInFile = name;
        return;
    }
    if (kind != TProject::OutputKind)
        return;
    m_legacyOutFile = name;
    if (!ExchangeFiles::RewriteLegacyOutputs(name, m_project.Outputs()->rowCount()))
        TDialogs::instance().ShowMessage(
            QStringLiteral("Файл создать не удалось, попробуйте изменить имя файла"));
}

void TExchange::Clear()
{
    m_inFiles.clear();
    m_outFiles.clear();
    m_legacyInFile.clear();
    m_legacyOutFile.clear();
    m_outputsChanged = false;
}
