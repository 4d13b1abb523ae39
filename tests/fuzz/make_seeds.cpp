// Writes the seeds of the fuzz corpus and the dictionary of the component
// stream, both made by the station itself: real projects, panel files,
// clipboard copies and instrument streams of every kind the station builds,
// exchange cases whose files the exchange wrote, and the class, property
// and value names of the instruments' meta-objects. The output depends on
// nothing of the machine, so running it again changes no committed file
// unless the station writes differently.
//
//   fuzz_make_seeds CORPUS_DIR DICTIONARY_FILE
#include "AutomationCalls.h"
#include "ExchangeCase.h"
#include "FuzzSupport.h"
#include "TcpScript.h"

#include "channels/VariableRecord.h"

#include "instruments/BaseIndicator.h"
#include "instruments/Edit.h"
#include "instruments/SpinButton.h"
#include "instruments/TimerSpeedButton.h"
#include "project/Exchange.h"
#include "project/Project.h"
#include "project/Variables.h"
#include "rooms/CRForm.h"
#include "rooms/InstrumentKinds.h"
#include "toolkit/Color.h"
#include "toolkit/ComponentStream.h"
#include "toolkit/Cursors.h"
#include "toolkit/Font.h"
#include "toolkit/MediaPlayer.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QMimeData>
#include <QPointer>
#include <QSet>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Where the seed projects' station writes its files (ends in '/'). The
// seeds store the names of the exchange files in it without the folder, as
// a project that travels with its files does, so they are the same from run
// to run and name no folder of the machine that made them.
QString SeedHome;

QDir CorpusRoot;
int Written = 0;

void Write(const char *harness, const QString &name, const QByteArray &bytes)
{
    const QString folder = CorpusRoot.filePath(QLatin1String(harness));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("seed-") + name);
    if (!Fuzz::WriteFile(path, bytes)) {
        std::fprintf(stderr, "make_seeds: cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    ++Written;
}

bool HasProperty(const QObject &object, const char *name)
{
    return object.metaObject()->indexOfProperty(name) >= 0;
}

// Values off the defaults, so that the seeds carry more than the bare
// position and size; each class takes those of its own properties.
void Decorate(TBaseIndicator &instrument, int variant)
{
    instrument.setHeader(QStringLiteral("Прибор %1").arg(variant));
    instrument.setPlaceHeader(TBaseIndicator::TPlaceHeader(variant % 4));
    if (variant % 2)
        instrument.Font()->setStyle(TFont::fsBold | TFont::fsItalic);
    // Some numbers in the wider integer tags, so that mutations of their
    // bytes reach the far ends of what a stream can say.
    if (variant % 3 == 2)
        instrument.Font()->setHeight(-130);
    if (variant % 4 == 3)
        instrument.setHelpContext(70000);
    const std::pair<const char *, QVariant> values[] = {
        {"Max", 200.0},
        {"Min", -50.0},
        {"Graduations", 4},
        {"MinorGraduations", 3},
        {"UpLimit", 150.0},
        {"LowLimit", -20.0},
        {"Precision", 3},
        {"SymbolsAmount", 7},
        {"Increment", 0.5},
        {"Limit", 7.5},
        {"BarColor", QVariant::fromValue(clNavy)},
    };
    for (const auto &[name, value] : values)
        if (HasProperty(instrument, name))
            instrument.setProperty(name, value);
    if (instrument.Mode() == TBaseIndicator::Control)
        instrument.WriteCurrent(2.5 + variant);
}

// Every kind the station can make, in the order of its tool bars.
std::vector<const TInstrumentKind *> BuiltKinds()
{
    std::vector<const TInstrumentKind *> kinds;
    for (const TInstrumentKind &kind : InstrumentKinds())
        if (kind.Create)
            kinds.push_back(&kind);
    return kinds;
}

// Placed as the operator places it: the instrument gets a variable of its
// own, in the first exchange file of its direction.
TBaseIndicator *Place(TCRForm &room, int kindTag, int left, int top, int variant)
{
    std::unique_ptr<TBaseIndicator> owned = CreateInstrumentOfKind(kindTag);
    TBaseIndicator *instrument = owned.get();
    instrument->setLeft(left);
    instrument->setTop(top);
    Decorate(*instrument, variant);
    room.InsertIndicator(std::move(owned));
    return instrument;
}

QByteArray Saved(TProject &project)
{
    for (const QPointer<TCRForm> &room : project.Rooms)
        if (room && !room->Controlling())
            room->setControlMode(true);
    TExchange &exchange = project.Exchange();
    const QList<TFileDescription> inFiles = exchange.InFiles();
    const QList<TFileDescription> outFiles = exchange.OutFiles();
    const auto relative = [](QList<TFileDescription> files) {
        for (TFileDescription &file : files)
            if (file.FilePath.startsWith(SeedHome))
                file.FilePath.remove(0, SeedHome.size());
        return files;
    };
    exchange.setInFiles(relative(inFiles));
    exchange.setOutFiles(relative(outFiles));
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    project.SaveProject(buffer);
    exchange.setInFiles(inFiles);
    exchange.setOutFiles(outFiles);
    return buffer.data();
}

QStandardItem *LastEntry(const QStandardItemModel *list)
{
    return list->item(list->rowCount() - 1);
}

// A new project as the station starts one, its home in the seed folder.
void NewProject(TProject &project)
{
    project.setProjectFileName(QString());
    project.NewPrjInitiate();
    project.ProgramDir = SeedHome;
    project.Exchange().CreateDefaultOutInFiles();
    project.CurrentRoom = 1;
}

void ProjectSeeds(TProject &project)
{
    project.setProjectFileName(QString());
    project.NewPrjInitiate();
    Write("project_file", QStringLiteral("empty.cp"), Saved(project));

    NewProject(project);
    Write("project_file", QStringLiteral("new.cp"), Saved(project));

    // One room holding every kind, each linked to its own variable, plus an
    // output nobody drives and an input whose link list became empty.
    NewProject(project);
    TCRForm *room = project.CreateNewControlRoom(QStringLiteral("Все приборы"));
    room->setGeometry(40, 30, 700, 420);
    room->setGridVisible(true);
    room->setGridSpacing(8);
    int left = 8;
    int variant = 0;
    for (const TInstrumentKind *kind : BuiltKinds()) {
        Place(*room, kind->Tag, left, 16 + 40 * (variant % 3), variant);
        left += 90;
        ++variant;
    }
    project.AddOutPut();
    project.AddInput();
    Variables::setInputLinks(LastEntry(project.Inputs()), TLinkList());
    QList<TFileDescription> changedOutFiles = project.Exchange().OutFiles();
    changedOutFiles.append({SeedHome + QStringLiteral("second.dat"), {0, 1}});
    project.Exchange().setOutFiles(changedOutFiles);
    Write("project_file", QStringLiteral("every-kind.cp"), Saved(project));

    // Two rooms, one input shown in both, the old-style single files named
    // from another system.
    NewProject(project);
    TCRForm *first = project.CreateNewControlRoom(QStringLiteral("Panel 1"));
    project.CurrentRoom = 1;
    TBaseIndicator *label = Place(*first, 1, 10, 10, 0);
    Place(*first, 3, 120, 10, 1);
    TCRForm *second = project.CreateNewControlRoom(QStringLiteral("Panel 2"));
    second->setColor(clWhite);
    second->setGridDotColor(clBlack);
    project.CurrentRoom = 2;
    TBaseIndicator *bar = Place(*second, 2, 10, 10, 2);
    Place(*second, 5, 10, 120, 3);
    // The bar's own input goes; the label's input shows on the bar too.
    QStandardItem *shared = project.Inputs()->item(0);
    project.BreakLink(project.Inputs()->item(1), bar);
    project.MakeLink(shared, bar);
    Q_UNUSED(label);
    project.Exchange().setLegacyFiles(QStringLiteral("C:\\PLANT\\legacy.dat"), QStringLiteral("/old/plant/legacy.dat"));
    Write("project_file", QStringLiteral("two-rooms.cp"), Saved(project));
}

void PanelAndClipboardSeeds(TProject &project)
{
    NewProject(project);
    TCRForm *room = project.CreateNewControlRoom(QStringLiteral("Panel"));
    int variant = 0;
    for (const TInstrumentKind *kind : BuiltKinds()) {
        TBaseIndicator *instrument = Place(*room, kind->Tag, 10 + 60 * variant, 10 + 20 * variant, variant);
        room->SelectInstrument(room->IndexOf(instrument));
        room->Copy1Click();
        Write("clipboard", QString::fromLatin1(kind->ClassName).toLower() + QStringLiteral(".clip"),
              QGuiApplication::clipboard()->mimeData()->data(QString::fromLatin1(TCRForm::ClipboardFormat)));
        ++variant;
    }
    const QString file = SeedHome + QStringLiteral("panel.cr");
    room->SaveComponents(file);
    QFile saved(file);
    saved.open(QIODevice::ReadOnly);
    Write("panel_file", QStringLiteral("every-kind.cr"), saved.readAll());
    Write("panel_file", QStringLiteral("empty.cr"), QByteArray());
}

// Each kind as it comes from its constructor, placed on a room.
void ComponentSeeds(TProject &project)
{
    NewProject(project);
    TCRForm *room = project.CreateNewControlRoom(QStringLiteral("Streams"));
    for (const TInstrumentKind *kind : BuiltKinds()) {
        std::unique_ptr<TBaseIndicator> owned = CreateInstrumentOfKind(kind->Tag);
        TBaseIndicator *instrument = owned.get();
        room->InsertIndicator(std::move(owned));
        room->setControlMode(true);
        Write("component_stream", QString::fromLatin1(kind->ClassName).toLower() + QStringLiteral(".tpf0"),
              ComponentStream::ComponentBytes(*instrument));
    }
}

// What the exchange itself writes for a room of every kind: the output file
// after the start, which the inputs then read back by position.
QByteArray StationOutputFile(TProject &project)
{
    NewProject(project);
    TCRForm *room = project.CreateNewControlRoom(QStringLiteral("Exchange"));
    int variant = 0;
    for (const TInstrumentKind *kind : BuiltKinds()) {
        Place(*room, kind->Tag, 10 + 60 * variant, 10, variant);
        ++variant;
    }
    TExchange &exchange = project.Exchange();
    QByteArray bytes;
    if (exchange.StartExchange()) {
        exchange.StopExchange();
        QFile file(SeedHome + QStringLiteral("000.dat"));
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    if (bytes.isEmpty()) {
        std::fprintf(stderr, "make_seeds: the exchange wrote no output file\n");
        std::exit(1);
    }
    return bytes;
}

void ExchangeSeeds(TProject &project)
{
    const QByteArray written = StationOutputFile(project);
    using C = TExchangeCase;

    C plain;
    plain.InFiles = {{C::InFile, {0, 1, 2, 3}}};
    plain.OutFiles = {{C::OutFile, {0, 1, 2}}};
    plain.InBytes = written;
    plain.OutBytes = written;
    Write("exchange_tick", QStringLiteral("stream.bin"), plain.Encode());

    C dos = plain;
    dos.DosMode = true;
    dos.ControlChanges = true;
    Write("exchange_tick", QStringLiteral("dos-mode.bin"), dos.Encode());

    // One file both ways, as the default project has it, with variables of
    // nobody's and two input files.
    C shared;
    shared.ControlChanges = true;
    shared.ExtraInputs = 2;
    shared.ExtraOutputs = 2;
    shared.InFiles = {{C::OutFile, {0, 1, 2}}, {C::InFile, {5, 4}}};
    shared.OutFiles = {{C::OutFile, {0, 1, 2, 3, 4}}};
    shared.InBytes = C::FileBytes(2, {0.25, -8});
    shared.OutBytes = written;
    Write("exchange_tick", QStringLiteral("shared-file.bin"), shared.Encode());

    // Numbers that name no variable, in both modes.
    C unknown = plain;
    unknown.InFiles = {{C::InFile, {-1, 0, 127, std::numeric_limits<qint32>::min()}}};
    unknown.OutFiles = {{C::OutFile, {std::numeric_limits<qint32>::max(), 1, -128}}};
    Write("exchange_tick", QStringLiteral("unknown-vars.bin"), unknown.Encode());
    unknown.DosMode = true;
    Write("exchange_tick", QStringLiteral("unknown-vars-dos.bin"), unknown.Encode());

    // Values no simulation should send, and a file cut inside a value.
    C odd = plain;
    odd.ControlChanges = true;
    odd.InBytes = C::FileBytes(-7, {std::nan(""), std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity(), 1e308,
                                    std::numeric_limits<double>::denorm_min()});
    odd.InBytes.chop(3);
    Write("exchange_tick", QStringLiteral("odd-values.bin"), odd.Encode());

    // No output file (the start fails in stream mode), and a folder for a file.
    C missing = plain;
    missing.OutMissing = true;
    Write("exchange_tick", QStringLiteral("missing-output.bin"), missing.Encode());
    C folder = plain;
    folder.DosMode = true;
    folder.InFiles = {{C::Folder, {0, 1}}};
    folder.OutFiles = {{C::NoFile, {0}}, {C::Folder, {1}}};
    Write("exchange_tick", QStringLiteral("folder.bin"), folder.Encode());
}

// What automation clients do: read everything, set inputs, start and stop,
// open a project while the exchange runs, and indexes no list has.
void AutomationSeeds()
{
    using A = TAutomationCalls;
    A reads;
    reads.ExtraInputs = 2;
    reads.ExtraOutputs = 1;
    reads.Calls = {{A::InputCount}, {A::OutputCount}};
    for (qint32 index : {0, 1, 2, 3})
        for (A::TMember member : {A::GetInputAt, A::GetOutputAt, A::GetInNameAt, A::GetoutNameAt})
            reads.Calls.append({member, index});
    Write("automation_calls", QStringLiteral("reads.bin"), reads.Encode());

    A run;
    run.ExtraInputs = 1;
    run.Calls = {{A::SetInputAt, 0, 2.5},   {A::StartExchange}, {A::StartExchange}, {A::ExchangeTick},
                 {A::DisplayTimerEvent},    {A::GetInputAt, 0}, {A::StopExchange},  {A::StopExchange},
                 {A::SetInputAt, 1, -1e300}, {A::GetInputAt, 1}};
    Write("automation_calls", QStringLiteral("run.bin"), run.Encode());

    A open;
    open.Calls = {{A::StartExchange},
                  {A::OpenProject, 0, 0.0, A::ProjectFile},
                  {A::StartExchange},
                  {A::DisplayTimerEvent},
                  {A::InputCount},
                  {A::OpenProject, 0, 0.0, A::NoFile},
                  {A::OpenProject, 0, 0.0, A::Folder},
                  {A::OpenProject, 0, 0.0, A::DamagedProjectFile},
                  {A::StopExchange},
                  {A::DisplayTimerEvent},
                  {A::GetInNameAt, 0}};
    Write("automation_calls", QStringLiteral("open-project.bin"), open.Encode());

    A indexes;
    indexes.Calls = {{A::GetInputAt, -1},
                     {A::SetInputAt, -1, 1.0},
                     {A::GetoutNameAt, std::numeric_limits<qint32>::min()},
                     {A::GetInNameAt, std::numeric_limits<qint32>::max()},
                     {A::SetInputAt, 1000, std::nan("")},
                     {A::GetOutputAt, 127}};
    Write("automation_calls", QStringLiteral("indexes.bin"), indexes.Encode());
}

// ---------------------------------------------------------------------------
// The dictionary

class TDictionary
{
public:
    void Add(const QByteArray &entry)
    {
        if (!entry.isEmpty() && !m_seen.contains(entry)) {
            m_seen.insert(entry);
            m_entries.append(entry);
        }
    }
    // A name as the stream holds it: its length byte first.
    void AddShort(const QByteArray &name)
    {
        if (name.size() < 256)
            Add(char(name.size()) + name);
    }
    void AddIdent(const QByteArray &ident)
    {
        if (ident.size() < 256)
            Add("\x07" + (char(ident.size()) + ident));
    }

    QByteArray Text() const
    {
        QByteArray text = "# Made by fuzz_make_seeds from the station's meta-objects; do not edit.\n";
        for (const QByteArray &entry : m_entries) {
            text += '"';
            for (const char c : entry) {
                const auto byte = quint8(c);
                if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\')
                    text += c;
                else
                    text += QByteArray("\\x") + QByteArray::number(byte, 16).rightJustified(2, '0');
            }
            text += "\"\n";
        }
        return text;
    }

private:
    QSet<QByteArray> m_seen;
    QList<QByteArray> m_entries;
};

// The classes' own properties (those above Qt's), with the paths of the
// sub-objects' properties and the names of enumerations and sets.
void AddProperties(TDictionary &dictionary, const QObject &object, const QByteArray &path)
{
    const QMetaObject *meta = object.metaObject();
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QMetaObject *declaring = meta;
        while (declaring->superClass() && declaring->superClass()->propertyCount() > i)
            declaring = declaring->superClass();
        if (declaring->className()[0] == 'Q')
            continue;
        const QByteArray name = path + property.name();
        if (property.metaType().flags() & QMetaType::PointerToQObject) {
            if (const QObject *sub = property.read(&object).value<QObject *>())
                AddProperties(dictionary, *sub, name + '.');
            continue;
        }
        if (property.metaType() == QMetaType::fromType<QImage>()) {
            dictionary.AddShort(name + ".Data");
            continue;
        }
        dictionary.AddShort(name);
        if (property.isEnumType()) {
            const QMetaEnum enumerator = property.enumerator();
            for (int k = 0; k < enumerator.keyCount(); ++k) {
                if (property.isFlagType())
                    dictionary.AddShort(enumerator.key(k));
                else
                    dictionary.AddIdent(enumerator.key(k));
            }
        }
    }
}

void AddClasses(TDictionary &dictionary, const QObject &object)
{
    for (const QMetaObject *meta = object.metaObject(); meta; meta = meta->superClass())
        dictionary.AddShort(meta->className());
    AddProperties(dictionary, object, QByteArray());
    for (const QObject *child : ComponentStream::StreamChildren(object))
        AddClasses(dictionary, *child);
}

QByteArray Extended(double value)
{
    const std::array<quint8, 10> bytes = DoubleToExtended(value);
    return "\x05" + QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

QByteArray Tagged(char tag, quint32 value, int size)
{
    QByteArray bytes(1, tag);
    for (int i = 0; i < size; ++i)
        bytes += char(value >> (8 * i));
    return bytes;
}

void WriteDictionary(const QString &path)
{
    TDictionary dictionary;
    dictionary.Add("TPF0");
    // The value tags, and values at the edges of what they hold.
    for (char tag = 0; tag <= 13; ++tag)
        dictionary.Add(QByteArray(1, tag));
    dictionary.Add("\xF2");
    dictionary.Add(Tagged(2, 0x80, 1));
    dictionary.Add(Tagged(3, 0x8000, 2));
    dictionary.Add(Tagged(4, 0x7FFFFFFF, 4));
    dictionary.Add(Tagged(4, 0x80000000, 4));
    dictionary.Add(Tagged(4, 8193, 4));
    dictionary.Add(Tagged(10, 0xFFFFFFFF, 4));
    dictionary.Add(Tagged(12, 0x100, 4));
    for (double value : {1.0, -1.0, 0.1, 1e300, std::numeric_limits<double>::infinity(), std::nan("")})
        dictionary.Add(Extended(value));
    dictionary.Add("BM");

    for (const TInstrumentKind *kind : BuiltKinds()) {
        const std::unique_ptr<TBaseIndicator> instrument = CreateInstrumentOfKind(kind->Tag);
        AddClasses(dictionary, *instrument);
    }
    // The parts that some instruments write inside their own records, and
    // the player an alarm may have been saved with.
    for (const QMetaObject *meta : {&TTimerSpeedButton::staticMetaObject, &TSpinButton::staticMetaObject,
                                    &TEdit::staticMetaObject, &TMediaPlayer::staticMetaObject})
        dictionary.AddShort(meta->className());
    // The values the stream writes by name.
    QString ident;
    for (quint32 index = 0; index < 64; ++index)
        if (ColorToIdent(TColor(0x80000000u + index), ident))
            dictionary.AddIdent(ident.toLatin1());
    for (quint32 rgb : {0x000000u, 0x000080u, 0x008000u, 0x008080u, 0x800000u, 0x800080u, 0x808000u, 0x808080u,
                        0xC0C0C0u, 0x0000FFu, 0x00FF00u, 0x00FFFFu, 0xFF0000u, 0xFF00FFu, 0xFFFF00u, 0xFFFFFFu,
                        0xC0DCC0u, 0xF0CAA6u, 0xF0FBFFu, 0xA4A0A0u, 0x1FFFFFFFu, 0x20000000u})
        if (ColorToIdent(TColor(rgb), ident))
            dictionary.AddIdent(ident.toLatin1());
    for (int charset = 0; charset < 256; ++charset)
        if (CharsetToIdent(TFontCharset(charset), ident))
            dictionary.AddIdent(ident.toLatin1());
    for (int cursor = -32; cursor < 32; ++cursor)
        if (CursorToIdent(TCursor(cursor), ident))
            dictionary.AddIdent(ident.toLatin1());

    if (!Fuzz::WriteFile(path, dictionary.Text())) {
        std::fprintf(stderr, "make_seeds: cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

} // namespace

// Scripts of the TCP/IP client's harness: the operator's usual road through
// the settings dialog against the loopback server, the same steps on the
// client alone, a list fed in pieces, and servers that misbehave.
void TcpSeeds()
{
    using namespace TcpScript;
    const QByteArray described = TcpMessages::OutputDescriptions(
        {QStringLiteral("Pressure"), QStringLiteral("Клапан"), QString(250, QLatin1Char('n'))});
    QByteArray claims = described.first(TVariableRecord::Size);
    claims[0] = char(255);
    claims[TVariableRecord::StatusOffset] = char(255);
    claims[TVariableRecord::KindOffset] = char(7);
    const auto sized = &TScriptWriter::Sized;
    const auto numbers = &TScriptWriter::Numbers;
    const QByteArray zero(1, '\0');

    Write("tcp_client", QStringLiteral("operator-road.bin"),
          TScriptWriter()
              .Form(ConnectButton, "\x01")
              .Form(GetListButton)
              .Step(ServerSends, sized(described))
              .Form(Choose, zero)
              .Form(SelectRow, "\x01")
              .Form(ChooseServerVariable, "\x02")
              .Form(SelectRow, "\x01")
              .Form(ChooseServerVariable, zero)
              .Form(ShowOutputs)
              .Form(Choose, zero)
              .Form(SendButton)
              .Step(SendValues, "\x80")
              .Form(ShowInputs)
              .Bytes());
    Write("tcp_client", QStringLiteral("client-road.bin"),
          TScriptWriter()
              .Step(Connect, zero)
              .Step(NeedList)
              .Step(ServerSends, sized(described.first(400)))
              .Step(ServerSends, sized(described.sliced(400)))
              .Step(Subscribe, numbers({2, 0}))
              .Step(Assign, "\x02\x03")
              .Step(Unassign, "\x03")
              .Step(Publish, numbers({2, 0, -1}))
              .Step(Describe)
              .Step(Ready)
              .Step(SendValues, "\x10")
              .Step(Disconnect)
              .Step(SendValues, "\x20")
              .Bytes());
    Write("tcp_client", QStringLiteral("list-in-pieces.bin"),
          TScriptWriter()
              .Step(NeedList)
              .Step(Feed, sized(described.first(2 * TVariableRecord::Size + 200)) + '\0')
              .Step(Feed, sized(claims + claims) + '\x20')
              .Step(Subscribe, numbers({3, 1, 9}))
              .Bytes());
    Write("tcp_client", QStringLiteral("early-bytes-and-a-closing-server.bin"),
          TScriptWriter()
              .Step(Connect, zero)
              .Step(ServerSends, sized(described.first(300)))
              .Step(NeedList)
              .Step(ServerCloses, zero)
              .Step(Describe)
              .Step(Connect, zero)
              .Step(ServerCloses, "\x01")
              .Step(NeedList)
              .Bytes());
    Write("tcp_client", QStringLiteral("nobody-listens.bin"),
          TScriptWriter().Step(Connect, "\x01").Step(NeedList).Step(Connect, "\x02").Step(Ready).Bytes());
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR DICTIONARY_FILE\n", argv[0]);
        return 2;
    }
    Fuzz::Start();
    CorpusRoot = QDir(QString::fromLocal8Bit(argv[1]));
    const QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "make_seeds: no temporary folder\n");
        return 1;
    }
    SeedHome = home.path() + QLatin1Char('/');
    {
        TProject project;
        ProjectSeeds(project);
        PanelAndClipboardSeeds(project);
        ComponentSeeds(project);
        ExchangeSeeds(project);
        AutomationSeeds();
        project.setProjectFileName(QString());
        project.CloseAllRooms();
    }
    TcpSeeds();
    WriteDictionary(QString::fromLocal8Bit(argv[2]));
    Fuzz::Stop();
    std::printf("make_seeds: %d seeds in %s, dictionary %s\n", Written, argv[1], argv[2]);
    return 0;
}
