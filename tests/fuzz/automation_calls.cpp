// The automation server: a project with a label and a track bar, each with
// its own variable, plus variables nobody shows; then any sequence of the
// members a client may call, with any arguments, the display timer's events
// and exchange ticks between them. No bus: the calls go to the object the
// bus would call. Every answer is checked against the project as it stands.
#include "AutomationCalls.h"
#include "FuzzSupport.h"

#include "channels/GXServer.h"
#include "instruments/IndicatorLabel.h"
#include "instruments/IndicatorTrackBar.h"
#include "project/Exchange.h"
#include "project/Project.h"
#include "project/Variables.h"
#include "rooms/CRForm.h"

#include <QDBusVariant>
#include <QFile>
#include <QStandardItemModel>
#include <QTimer>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Bytes decoded by TAutomationCalls become calls on one long-lived server object bound to the
// shared project, which is cleared and refilled for each input. Before or around each call the
// harness works out from the project what the answer or the change must be, and a mismatch ends
// the process through Fuzz::Violated. Fuzz::Start must come first, since the paths, the project
// and the server depend on its state.
constexpr const char *Harness = "automation_calls";
using C = TAutomationCalls;

// The name is built on each call from the scratch folder, so the same TFile gives an equal string
// when an opening is requested and when it is checked.
QString PathOf(C::TFile file)
{
    switch (file) {
    case C::ProjectFile:
        return Fuzz::WorkPath(QStringLiteral("automation.cp"));
    case C::DamagedProjectFile:
        return Fuzz::WorkPath(QStringLiteral("automation-damaged.cp"));
    case C::NoFile:
        return Fuzz::WorkPath(QStringLiteral("missing.cp"));
    case C::Folder:
        return Fuzz::WorkFolder();
    // EmptyName leaves the switch for the empty string below. FileCount is only the modulus in
    // Decode, which yields 0 to 4, and is listed to complete the switch.
    case C::EmptyName:
    case C::FileCount:
        break;
    }
    return QString();
}

// A project of two rooms for OpenProject, and the same cut short.
void WriteProjectFiles()
{
    // The two files serve every input of the process; the calls choose between them by name.
    static bool written = false;
    if (written)
        return;
    written = true;
    QByteArray bytes;
    {
        // A separate project builds the file, so the shared one is untouched. The block ends its
        // life before the damaged copy is written.
        TProject other;
        other.ProgramDir = Fuzz::WorkFolder() + QLatin1Char('/');
        for (const QString &name : {QStringLiteral("A"), QStringLiteral("B")}) {
            TCRForm *room = other.CreateNewControlRoom(name);
            room->InsertIndicator(std::make_unique<TIndicatorLabel>());
        }
        other.AddInput();
        if (!other.SaveProjectTo(PathOf(C::ProjectFile)))
            Fuzz::Violated(Harness, QStringLiteral("cannot write the project file"));
        // Without a file name, closing the rooms has nothing to ask about saving, the same order
        // as in Fuzz::Stop.
        other.setProjectFileName(QString());
        other.CloseAllRooms();
        QFile file(PathOf(C::ProjectFile));
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    // Integer division sets the cut: of 1001 bytes the first 500 stay.
    if (!Fuzz::WriteFile(PathOf(C::DamagedProjectFile), bytes.left(bytes.size() / 2)))
        Fuzz::Violated(Harness, QStringLiteral("cannot write the damaged project file"));
}

// Made on the first call and kept for the whole process, so what the server remembers can carry
// over from one input to the next. The first call must follow Fuzz::Start, which makes the
// project.
TGXServer &Server()
{
    static TGXServer *server = new TGXServer(Fuzz::Project(), &Fuzz::Project());
    return *server;
}

bool SameBits(double a, double b)
{
    // Comparing with == would reject a NaN against itself and accept 0.0 for -0.0; comparing the
    // bytes does the opposite in both cases.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// What a client may see of the inputs: their values, bit for bit.
std::vector<double> InputValues(const TProject &project)
{
    std::vector<double> values;
    // The values are copied out from behind the pointers, so a later call cannot alter the
    // snapshot.
    for (size_t i = 0; i < project.InValues.size(); ++i)
        values.push_back(*project.InValues[i]);
    return values;
}

bool SameValues(const std::vector<double> &a, const std::vector<double> &b)
{
    // A changed number of inputs counts as a difference, and the test also keeps the loop within
    // b.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!SameBits(a[i], b[i]))
            return false;
    return true;
}

QString Expected(const QStandardItemModel *list, int index)
{
    // For a row past the end item() gives null, and the expected answer is then NotFound.
    const QStandardItem *entry = list->item(index);
    return entry ? Variables::Name(entry) : TGXServer::NotFound;
}

void Check(bool holds, const C::TCall &call, const char *what)
{
    // The member is reported by its number in TMember, so a failing SetInputAt reads as member 6.
    if (!holds)
        Fuzz::Violated(Harness, QStringLiteral("member %1 (index %2): %3")
                                    .arg(int(call.Member))
                                    .arg(call.Index)
                                    .arg(QLatin1String(what)));
}

// A member given a negative index fails and changes nothing.
template<typename Member>
void ExpectFailure(TProject &project, const C::TCall &call, Member member)
{
    const std::vector<double> before = InputValues(project);
    bool failed = false;
    // Only std::out_of_range counts as the failure wanted; an exception of another type is not
    // caught here.
    try {
        member();
    } catch (const std::out_of_range &) {
        failed = true;
    }
    Check(failed, call, "a negative index did not fail");
    Check(SameValues(before, InputValues(project)), call, "a failing call changed the inputs");
}

// Makes one call and checks it against the project. State carries over between calls: an exchange
// started by one call may still be running at the next.
void Run(TProject &project, TGXServer &server, const C::TCall &call)
{
    TExchange &exchange = project.Exchange();
    // Counted anew for each call, because an earlier one may have changed the project.
    const int inputs = project.Inputs()->rowCount();
    const int outputs = project.Outputs()->rowCount();
    const int index = call.Index;
    const bool inInputs = index >= 0 && index < inputs;
    // Negative indexes end here, so the cases below can convert index to size_t once they have
    // tested its upper bound.
    if (index < 0 && C::HasIndex(call.Member)) {
        switch (call.Member) {
        case C::GetInputAt:
            return ExpectFailure(project, call, [&] { server.GetInputAt(index); });
        case C::GetOutputAt:
            return ExpectFailure(project, call, [&] { server.GetOutputAt(index); });
        case C::GetInNameAt:
            return ExpectFailure(project, call, [&] { server.GetInNameAt(index); });
        case C::GetoutNameAt:
            return ExpectFailure(project, call, [&] { server.GetoutNameAt(index); });
        // HasIndex admits five members and four are handled above, so this is SetInputAt.
        default:
            return ExpectFailure(project, call, [&] { server.SetInputAt(index, call.Value); });
        }
    }
    switch (call.Member) {
    case C::InputCount:
        Check(server.InputCount() == inputs, call, "InputCount is not the number of inputs");
        break;
    case C::OutputCount:
        Check(server.OutputCount() == outputs, call, "OutputCount is not the number of outputs");
        break;
    case C::GetInputAt:
        // An index at or past the end is no failure but reads as 0.0: with three inputs, index 3
        // must give exactly that, and -0.0 would not pass.
        Check(SameBits(server.GetInputAt(index), inInputs ? *project.InValues[size_t(index)] : 0.0), call,
              "GetInputAt is not the input's value");
        break;
    case C::GetOutputAt: {
        // An output may have no value behind it; a null slot is expected to read as 0.0, like an
        // index past the end.
        const double *slot = index < outputs ? project.OutValues[size_t(index)] : nullptr;
        Check(SameBits(server.GetOutputAt(index), slot ? *slot : 0.0), call, "GetOutputAt is not the output's value");
        break;
    }
    case C::GetInNameAt:
        Check(server.GetInNameAt(index).variant().toString() == Expected(project.Inputs(), index), call,
              "GetInNameAt is not the input's name");
        break;
    case C::GetoutNameAt:
        Check(server.GetoutNameAt(index).variant().toString() == Expected(project.Outputs(), index), call,
              "GetoutNameAt is not the output's name");
        break;
    case C::SetInputAt: {
        // The expected state is the old one with a single value replaced. For an index past the
        // end nothing is replaced, so the call must leave all inputs as they were.
        std::vector<double> expected = InputValues(project);
        if (inInputs)
            expected[size_t(index)] = call.Value;
        server.SetInputAt(index, call.Value);
        Check(SameValues(expected, InputValues(project)), call, "SetInputAt set other than its input");
        break;
    }
    case C::StartExchange:
        server.StartExchange();
        break;
    case C::StopExchange:
        server.StopExchange();
        Check(!exchange.IsRunning(), call, "StopExchange left the exchange running");
        break;
    case C::OpenProject: {
        // Kept because an earlier request may still stand, and a path that is not a file must
        // leave it as it is.
        const QString before = server.RequestedProject();
        server.OpenProject(PathOf(call.File));
        // The damaged file is accepted too: at this point only the request is checked, and the
        // opening waits for the display timer.
        if (call.File == C::ProjectFile || call.File == C::DamagedProjectFile)
            Check(exchange.HasDisplayDemand() && server.RequestedProject() == PathOf(call.File), call,
                  "OpenProject of a file left nothing for the display timer");
        else
            Check(server.RequestedProject() == before, call, "OpenProject of no file was taken");
        break;
    }
    case C::DisplayTimerEvent: {
        // Read before the handler runs, since the check below applies only if something was
        // waiting.
        const bool demand = exchange.HasDisplayDemand();
        // The handlers of both timers are called directly, so the input's bytes decide when they
        // run among the calls.
        exchange.DisplayTimerTimer();
        if (demand)
            Check(!exchange.IsRunning() && !exchange.IsDisplaying(), call,
                  "the exchange runs after a deferred opening");
        break;
    }
    case C::ExchangeTick:
        exchange.ExchangeTimerTimer();
        Check(!exchange.IsBusy(), call, "the exchange tick left ExchangeBusy set");
        break;
    case C::MemberCount:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::Start();
    WriteProjectFiles();
    const C c = C::Decode(Fuzz::Bytes(data, size));
    TCRForm &room = Fuzz::FreshRoom();
    TProject &project = Fuzz::Project();
    TGXServer &server = Server();
    room.InsertIndicator(std::make_unique<TIndicatorLabel>());
    auto bar = std::make_unique<TIndicatorTrackBar>();
    bar->setLeft(100);
    room.InsertIndicator(std::move(bar));
    // Each count is half a byte, 0 to 15: a first byte of 0xA3 adds 3 inputs and 10 outputs.
    for (int i = 0; i < c.ExtraInputs; ++i)
        project.AddInput();
    for (int i = 0; i < c.ExtraOutputs; ++i)
        project.AddOutPut();

    // The room is not used from here on, as a call may open another project in its place.
    for (const C::TCall &call : c.Calls)
        Run(project, server, call);

    // What is still waiting for the display timer happens now, not in the next input.
    if (project.Exchange().HasDisplayDemand())
        project.Exchange().DisplayTimerTimer();
    // Stopped after the waiting work is done, so that no exchange started by this input runs on
    // into the next.
    project.Exchange().StopExchange();
    if (project.Exchange().IsDisplaying())
        Fuzz::Violated(Harness, QStringLiteral("the display timer runs with the exchange stopped"));
    Fuzz::Note(QStringLiteral("%1 calls made").arg(c.Calls.size()));
    Fuzz::Finish();
    return 0;
}
