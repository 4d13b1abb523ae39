// The project file: the whole project (rooms with their instruments, the
// variables with their links, the exchange file lists) in one binary "cp"
// file, and the save question of the file commands.
#include "Project.h"

#include "Exchange.h"
#include "Variables.h"
#include "instruments/BaseIndicator.h"
#include "rooms/CRForm.h"
#include "toolkit/ComponentStream.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Rect.h"
#include "toolkit/SafeSave.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QStringEncoder>
#include <QtEndian>

#include <array>
#include <exception>
#include <optional>
#include <string>

namespace {

// A text field: the length byte, up to 250 characters, zeros to 251 bytes.
constexpr qsizetype TextFieldSize = 251;
constexpr qsizetype TextFieldLimit = TextFieldSize - 1;
constexpr const char *TextCodec = "windows-1251";

const QString OpenFailedMessage =
    QStringLiteral("Невозможно открыть полностью файл проекта! Возможны, но не обязательны, ошибки!");

// Without the code page every text would come out empty; better no file.
QString NoCodecMessage()
{
    return QStringLiteral("The code page %1 is not available").arg(QLatin1String(TextCodec));
}

// ---------------------------------------------------------------------------
// Writing: every write is checked, so a full disk ends the save instead of
// leaving a file that only looks complete. The bytes go to the device in
// large pieces: a project of thousands of instruments would otherwise take
// tens of thousands of writes.

class TProjectWriter
{
public:
    explicit TProjectWriter(QIODevice &device)
        : m_device(device)
    {
    }

    void Bytes(const char *data, qint64 size)
    {
        m_pending.append(data, size_t(size));
        if (m_pending.size() >= PieceSize)
            Flush();
    }

    void Bytes(const QByteArray &bytes) { Bytes(bytes.constData(), bytes.size()); }

    // Whatever is held goes to the device now; the last call of a save.
    void Flush()
    {
        const qint64 size = qint64(m_pending.size());
        if (m_device.write(m_pending.data(), size) != size)
            throw EStreamError(m_device.errorString());
        m_pending.clear();
    }

    void Byte(quint8 value) { Bytes(reinterpret_cast<const char *>(&value), 1); }

    void Int32(qint32 value)
    {
        std::array<char, 4> bytes;
        qToLittleEndian(value, bytes.data());
        Bytes(bytes.data(), bytes.size());
    }

    // Lists store their number of entries minus 1, so an empty one is -1.
    void LastIndex(qsizetype count) { Int32(qint32(count - 1)); }

    void Pair(const TLinkRecord &link)
    {
        Int32(link.Room);
        Int32(link.Instrument);
    }

    void Text(const QString &text)
    {
        // Every character takes one byte in the code page (those it lacks
        // become a substitute byte), so the first 250 bytes are the first 250
        // characters; twice as many UTF-16 units cover any surrogate pairs.
        if (!m_encoder.isValid())
            throw EStreamError(NoCodecMessage());
        m_encoder.resetState();
        QByteArray bytes = m_encoder(QStringView(text).left(2 * TextFieldLimit));
        bytes.truncate(TextFieldLimit);
        std::array<char, TextFieldSize> field{};
        field[0] = char(bytes.size());
        std::copy(bytes.cbegin(), bytes.cend(), field.begin() + 1);
        Bytes(field.data(), field.size());
    }

private:
    static constexpr size_t PieceSize = 256 * 1024;

    QIODevice &m_device;
    std::string m_pending;
    // Made once for the whole file: making a converter costs more than a text.
    QStringEncoder m_encoder{TextCodec};
};

// ---------------------------------------------------------------------------
// Reading: exactly the bytes asked for or an error. Counts are never trusted
// for an allocation; lists grow one element read at a time, so a damaged
// count ends at the end of the file.

class TProjectReader
{
public:
    explicit TProjectReader(QIODevice &device)
        : m_device(device)
    {
    }

    void Bytes(char *data, qint64 size)
    {
        if (m_device.read(data, size) != size)
            throw EStreamError(QStringLiteral("Stream read error"));
    }

    quint8 Byte()
    {
        char value = 0;
        Bytes(&value, 1);
        return quint8(value);
    }

    bool Flag() { return Byte() != 0; }

    qint32 Int32()
    {
        std::array<char, 4> bytes;
        Bytes(bytes.data(), bytes.size());
        return qFromLittleEndian<qint32>(bytes.data());
    }

    TLinkRecord Pair()
    {
        TLinkRecord link;
        link.Room = Int32();
        link.Instrument = Int32();
        return link;
    }

    QString Text()
    {
        std::array<char, TextFieldSize> field;
        Bytes(field.data(), field.size());
        // A damaged length cannot reach past the field.
        const qsizetype length = qMin(qsizetype(quint8(field[0])), TextFieldLimit);
        if (!m_decoder.isValid())
            throw EStreamError(NoCodecMessage());
        m_decoder.resetState();
        return m_decoder(QByteArrayView(field.data() + 1, length));
    }

private:
    QIODevice &m_device;
    QStringDecoder m_decoder{TextCodec};
};

// A count stored as "entries minus 1": the number of records that follow.
// Anything below -1 is read as an empty list, as the loops always did.
qint64 EntriesAfter(qint32 lastIndex)
{
    return qMax<qint64>(0, qint64(lastIndex) + 1);
}

// After a save into a device that held a longer file, nothing may follow
// the last record.
void DropTail(QIODevice &device)
{
    const qint64 end = device.pos();
    if (device.size() <= end)
        return;
    if (auto *file = qobject_cast<QFileDevice *>(&device))
        file->resize(end);
    else if (auto *buffer = qobject_cast<QBuffer *>(&device))
        buffer->buffer().truncate(end);
}

// The stored file-name part of a path written on either system.
QString FileNamePart(const QString &path)
{
    const qsizetype slash = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

bool IsExistingFile(const QString &name)
{
    return !name.isEmpty() && QFileInfo(name).isFile();
}

// A file the project names that is no longer where the project says is
// looked for in the project file's own directory, under the same name. A
// relative name means the project's own folder, wherever the station was
// started: a project that travels with its exchange files names them so.
QString Relocated(const QString &stored, const QString &projectFile)
{
    const QString name = FileNamePart(stored);
    if (name.isEmpty())
        return stored;
    const QDir projectFolder(QFileInfo(projectFile).absolutePath());
    const QString meant = QDir::isRelativePath(stored) ? projectFolder.filePath(stored) : stored;
    if (IsExistingFile(meant))
        return meant;
    return projectFolder.filePath(name);
}

QStandardItem *LastEntry(const QStandardItemModel *list)
{
    return list->item(list->rowCount() - 1);
}

void WriteFiles(TProjectWriter &out, const QList<TFileDescription> &files)
{
    out.LastIndex(files.size());
    for (const TFileDescription &file : files) {
        out.Text(file.FilePath);
        out.LastIndex(file.Vars.size());
        for (qint32 var : file.Vars)
            out.Int32(var);
    }
}

// Each complete record joins the list at once, so a damaged file keeps them.
// A moved file is not checked again: the exchange reports nothing either.
void ReadFiles(TProjectReader &in, const QString &projectFile, QList<TFileDescription> &files)
{
    for (qint64 n = EntriesAfter(in.Int32()); n > 0; --n) {
        TFileDescription file;
        file.FilePath = Relocated(in.Text(), projectFile);
        for (qint64 v = EntriesAfter(in.Int32()); v > 0; --v)
            file.Vars.append(in.Int32());
        files.append(file);
    }
}

// A room's window and grid settings as the file holds them.
struct TRoomFields
{
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    TColor Color = clBtnFace;
    TColor GridDotColor = clBlack;
    bool GridVisible = false;
    int GridSpacing = 5;
};

void WriteRoomFields(TProjectWriter &out, const TCRForm &room)
{
    out.Int32(room.x());
    out.Int32(room.y());
    out.Int32(room.width());
    out.Int32(room.height());
    out.Int32(qint32(room.Color()));
    out.Int32(qint32(room.GridDotColor()));
    out.Byte(room.GridVisible() ? 1 : 0);
    out.Int32(room.GridSpacing());
}

TRoomFields ReadRoomFields(TProjectReader &in)
{
    TRoomFields room;
    room.Left = in.Int32();
    room.Top = in.Int32();
    room.Width = in.Int32();
    room.Height = in.Int32();
    room.Color = TColor(quint32(in.Int32()));
    room.GridDotColor = TColor(quint32(in.Int32()));
    room.GridVisible = in.Flag();
    room.GridSpacing = in.Int32();
    // The room divides by its grid step; the step box never allows less than 1.
    if (room.GridSpacing < 1)
        throw EStreamError(QStringLiteral("Invalid grid spacing"));
    using namespace StoredGeometry;
    if (!ValidPosition(room.Left) || !ValidPosition(room.Top) || !ValidExtent(room.Width)
        || !ValidExtent(room.Height))
        throw EStreamError(QStringLiteral("Invalid room bounds"));
    return room;
}

void ApplyRoomFields(TCRForm &room, const TRoomFields &fields)
{
    // A window is at least one pixel each way: one of no width is never
    // placed on the screen, and its position would come back off by its frame.
    room.move(fields.Left, fields.Top);
    room.resize(std::max(fields.Width, 1), std::max(fields.Height, 1));
    room.setColor(fields.Color);
    room.setGridDotColor(fields.GridDotColor);
    room.setGridVisible(fields.GridVisible);
    room.setGridSpacing(fields.GridSpacing);
}

void WriteRooms(TProjectWriter &out, const QList<QPointer<TCRForm>> &list)
{
    QList<const TCRForm *> rooms;
    for (const QPointer<TCRForm> &room : list)
        if (room)
            rooms.append(room.data());
    out.Int32(qint32(rooms.size()));
    for (const TCRForm *room : rooms) {
        out.Text(room->Caption());
        WriteRoomFields(out, *room);
        out.Int32(room->InstrumentCount());
        for (int i = 0; i < room->InstrumentCount(); ++i)
            out.Bytes(ComponentStream::ComponentBytes(*room->Instrument(i)));
    }
}

void WriteOutputs(TProjectWriter &out, const QStandardItemModel &outputs)
{
    out.LastIndex(outputs.rowCount());
    for (int i = 0; i < outputs.rowCount(); ++i) {
        const QStandardItem *entry = outputs.item(i);
        out.Text(Variables::Name(entry));
        const std::optional<TLinkRecord> link = Variables::OutputLink(entry);
        out.Byte(link ? 1 : 0);
        if (link)
            out.Pair(*link);
    }
}

void WriteInputs(TProjectWriter &out, const QStandardItemModel &inputs)
{
    out.LastIndex(inputs.rowCount());
    for (int i = 0; i < inputs.rowCount(); ++i) {
        const QStandardItem *entry = inputs.item(i);
        out.Text(Variables::Name(entry));
        const std::optional<TLinkList> links = Variables::InputLinks(entry);
        out.Byte(links ? 1 : 0);
        if (!links)
            continue;
        out.LastIndex(links->size());
        for (const TLinkRecord &link : *links)
            out.Pair(link);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Writer

void TProject::SaveProject(QIODevice &file)
{
    if (!file.isWritable() || !file.seek(0))
        throw EStreamError(file.errorString());
    TProjectWriter out(file);
    out.Text(m_exchange->LegacyInFile());
    out.Text(m_exchange->LegacyOutFile());
    WriteRooms(out, Rooms);
    WriteOutputs(out, *m_outputs);
    WriteInputs(out, *m_inputs);
    WriteFiles(out, m_exchange->InFiles());
    WriteFiles(out, m_exchange->OutFiles());
    out.Flush();
    DropTail(file);
}

namespace {

void ReportSaveError(const QString &fileName, const QString &reason)
{
    TDialogs::instance().ShowError(
        QStringLiteral("Cannot write file \"%1\". %2").arg(QDir::toNativeSeparators(fileName), reason));
}

} // namespace

void TProject::switchRoomsToControl()
{
    for (const QPointer<TCRForm> &room : Rooms)
        if (room && !room->Controlling())
            room->setControlMode(true);
}

bool TProject::SaveProjectTo(const QString &fileName)
{
    switchRoomsToControl();
    // The new file is written beside the old one and takes its place only
    // when it is complete: a save that fails half-way keeps the last project.
    const TSaveOutcome outcome = SaveSafely(fileName, [this](QIODevice &file) { SaveProject(file); });
    switch (outcome.Failure) {
    case TSaveOutcome::None:
        break;
    case TSaveOutcome::Create:
        TDialogs::instance().ShowError(QStringLiteral("Cannot create file \"%1\". %2")
                                           .arg(QDir::toNativeSeparators(fileName), outcome.Reason));
        return false;
    case TSaveOutcome::Write:
        ReportSaveError(fileName, outcome.Reason);
        return false;
    }
    // The file holds the project now; an older copy of it would only mislead.
    QFile::remove(RecoveryFileName(fileName));
    emit saved(fileName);
    return true;
}

// ---------------------------------------------------------------------------
// Reader

namespace {

// Hands a legacy name to the exchange when that file exists, where it was
// or beside the project.
void OpenLegacyFile(TExchange &exchange, TProjectReader &in, const QString &projectFile, int kind)
{
    const QString name = Relocated(in.Text(), projectFile);
    if (IsExistingFile(name))
        exchange.OpenInputsFile(name, kind);
}

void ReadRooms(TProject &main, TProjectReader &in, QIODevice &file)
{
    const qint32 roomCount = in.Int32();
    for (qint32 k = 1; k <= roomCount; ++k) {
        // The caption is read before the room exists, so a file that ends
        // there leaves no room behind that the file never described.
        const QString caption = in.Text();
        TCRForm *room = main.CreateNewControlRoom(caption);
        main.CurrentRoom = k;
        ApplyRoomFields(*room, ReadRoomFields(in));
        const qint32 count = in.Int32();
        for (qint32 i = 0; i < count; ++i)
            main.InsertReadInstrument(room, ComponentStream::ReadComponentAs<TBaseIndicator>(file, main.Classes()));
        room->show();
    }
}

void ReadOutputs(TProject &main, TProjectReader &in)
{
    for (qint64 n = EntriesAfter(in.Int32()); n > 0; --n) {
        const QString name = in.Text();
        main.AddOutPut(name);
        QStandardItem *entry = LastEntry(main.Outputs());
        if (!in.Flag())
            continue;
        // An output pointing nowhere (or at a display instrument, which owns
        // no slot to read) is simply left unlinked.
        TBaseIndicator *instrument = main.InstrumentAt(in.Pair());
        if (instrument && instrument->Mode() == TBaseIndicator::Control)
            main.MakeLink(entry, instrument);
    }
}

void ReadInputs(TProject &main, TProjectReader &in)
{
    for (qint64 n = EntriesAfter(in.Int32()); n > 0; --n) {
        const QString name = in.Text();
        main.AddInput(name);
        QStandardItem *entry = LastEntry(main.Inputs());
        if (!in.Flag())
            continue;
        // A list that had become empty is kept as an empty list.
        if (!Variables::InputLinks(entry))
            Variables::setInputLinks(entry, TLinkList());
        for (qint64 j = EntriesAfter(in.Int32()); j > 0; --j) {
            // A control instrument has no input slot to show: as bad as none.
            TBaseIndicator *instrument = main.InstrumentAt(in.Pair());
            if (!instrument || instrument->Mode() != TBaseIndicator::Indicator)
                throw EStreamError(QStringLiteral("Input %1 names no display instrument").arg(name));
            main.MakeLink(entry, instrument);
        }
    }
}

// What was read stays, and is shown, however the reading ended.
void EndLoading(TProject &main)
{
    main.Loading = false;
    for (const QPointer<TCRForm> &room : main.Rooms)
        if (room)
            room->show();
}

} // namespace

void TProject::OpenProject(QIODevice &file, const QString &fileName)
{
    Loading = true;
    try {
        if (!file.isSequential())
            file.seek(0);
        TProjectReader in(file);
        OpenLegacyFile(*m_exchange, in, fileName, InputKind);
        OpenLegacyFile(*m_exchange, in, fileName, OutputKind);
        ReadRooms(*this, in, file);
        ReadOutputs(*this, in);
        ReadInputs(*this, in);
        QList<TFileDescription> inFiles = m_exchange->InFiles();
        QList<TFileDescription> outFiles = m_exchange->OutFiles();
        // What a broken file gave up to its break stays read.
        const auto keepRead = qScopeGuard([&] {
            m_exchange->setInFiles(inFiles);
            m_exchange->setOutFiles(outFiles);
        });
        ReadFiles(in, fileName, inFiles);
        ReadFiles(in, fileName, outFiles);
    } catch (...) {
        EndLoading(*this);
        throw;
    }
    EndLoading(*this);
}

bool TProject::OpenPrjFile(const QString &fileName)
{
    return readProjectFile(fileName, fileName);
}

// Reads the bytes of `source` as the project file `fileName`.
bool TProject::readProjectFile(const QString &source, const QString &fileName)
{
    NewPrjInitiate();
    // The root keeps showing "Project" until the whole file has been read.
    ProjectFileName = fileName;
    QFile file(source);
    try {
        if (!file.open(QIODevice::ReadOnly))
            throw EStreamError(file.errorString());
        OpenProject(file, fileName);
    } catch (const std::exception &) {
        file.close();
        ProjectFileName.clear();
        // Which file it was matters when the project came from the command line or the automation.
        TDialogs::instance().ShowMessage(OpenFailedMessage + QLatin1Char('\n') + QDir::toNativeSeparators(source));
        return false;
    }
    setProjectFileName(fileName);
    file.close();
    return true;
}

void TProject::NewPrjInitiate()
{
    CloseAllRooms();
    RoomClosed = false;
    ClearVariables();
    m_tree->removeRows(0, m_tree->rowCount());
    m_outputs->removeRows(0, m_outputs->rowCount());
    m_inputs->removeRows(0, m_inputs->rowCount());
    // The legacy names belong to the project that carried them.
    m_exchange->Clear();
    addRootNode();
    CurrentRoom = 1;
}

void TProject::NewProject()
{
    NewPrjInitiate();
    m_exchange->CreateDefaultOutInFiles();
    RoomClosed = false;
    ChooseDefaultProjectName();
}

// ---------------------------------------------------------------------------
// Commands

bool TProject::SaveQuestion()
{
    if (ProjectFileName.isEmpty())
        return true;
    const TModalResult answer =
        TDialogs::instance().MessageDlg(QStringLiteral("Сохранить существующий проект? ") + ProjectFileName,
                                        TMsgDlgType::mtConfirmation, {mbYes, mbNo, mbCancel});
    switch (answer) {
    case TModalResult::mrYes:
        // A save that failed ends the command, so the project is not lost.
        return SaveProjectTo(ProjectFileName);
    case TModalResult::mrNo:
        return true;
    default:
        return false;
    }
}
