// Project files: whatever the bytes, reading ends with the project or an
// error, and what was read can be saved. A project read completely is saved,
// read again and saved again: the last two files must be the same bytes
// (the first save may still differ from the input, since reading puts
// values into range and relocates missing files).
#include "FuzzSupport.h"

#include "project/Project.h"
#include "rooms/CRForm.h"
#include "toolkit/ComponentStream.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPointer>
#include <QStringDecoder>

namespace {

constexpr const char *Harness = "project_file";

// The header's two text fields name the old-style files; an existing output
// file of that name is rewritten on reading. The bytes here are made up, so
// any file they name outside our scratch folder is left alone: such an
// input is skipped.
bool NamesForeignFile(const QByteArray &input)
{
    constexpr qsizetype FieldSize = 251;
    for (qsizetype at = 0; at < 2 * FieldSize && at < input.size(); at += FieldSize) {
        const qsizetype length = qMin<qsizetype>(quint8(input[at]), FieldSize - 1);
        QStringDecoder decoder("windows-1251");
        const QString name = decoder(input.mid(at + 1, length));
        if (name.isEmpty())
            continue;
        const QFileInfo info(name);
        if (info.exists() && !info.absoluteFilePath().startsWith(Fuzz::WorkFolder() + QLatin1Char('/')))
            return true;
    }
    return false;
}

bool Open(TProject &project, const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        project.OpenProject(buffer, Fuzz::WorkPath(QStringLiteral("fuzz.cp")));
        return true;
    } catch (const EStreamError &error) {
        Fuzz::Note(QStringLiteral("the project stops: ") + error.message());
        return false;
    }
}

// As the save command does it: rooms in edit mode go to control mode first,
// so that the file holds the instruments shown.
QByteArray Save(TProject &project, const char *generation)
{
    for (const QPointer<TCRForm> &room : project.Rooms)
        if (room && !room->Controlling())
            room->setControlMode(true);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    try {
        project.SaveProject(buffer);
    } catch (const EStreamError &error) {
        Fuzz::Violated(Harness, QStringLiteral("the %1 project cannot be saved: %2")
                                    .arg(QLatin1String(generation), error.message()));
    }
    return buffer.data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::Start();
    const QByteArray input = Fuzz::Bytes(data, size);
    if (NamesForeignFile(input)) {
        Fuzz::Note(QStringLiteral("skipped: it names a file outside the scratch folder"));
        return 0;
    }
    TProject &project = Fuzz::FreshProject();
    // An old-style file to be found beside the project, as a project of an
    // old station would have it; empty, as a new one is.
    Fuzz::WriteFile(Fuzz::WorkPath(QStringLiteral("legacy.dat")), QByteArray());
    if (!Open(project, input)) {
        // What was read before the error stays, and the operator may save it.
        Save(project, "partly read");
    } else {
        const QByteArray second = Save(project, "read");
        Fuzz::FreshProject();
        if (!Open(project, second))
            Fuzz::Violated(Harness, QStringLiteral("a project saved by the station cannot be read back"));
        const QByteArray third = Save(project, "read again");
        if (third != second)
            Fuzz::Violated(Harness, QStringLiteral("saving the project read back changes it: ")
                                        + Fuzz::FirstDifference(second, third));
        Fuzz::Note(QStringLiteral("the project reads completely and saves the same: %1 rooms").arg(project.RoomCount()));
    }
    Fuzz::Finish();
    return 0;
}
