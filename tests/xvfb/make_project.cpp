// Writes the project that the X scenario runs: one room at a known place
// with one key, linked to its own output in the default exchange file, all
// in the folder given on the command line. Prints where the key's centre
// lies in the room window, so that the scenario knows where to click.

#include "instruments/ControlKey.h"
#include "project/Exchange.h"
#include "project/Project.h"
#include "rooms/CRForm.h"
#include "toolkit/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <memory>

namespace {

constexpr int RoomLeft = 400;
constexpr int RoomTop = 80;
constexpr int RoomWidth = 300;
constexpr int RoomHeight = 220;
constexpr int KeyLeft = 60;
constexpr int KeyTop = 40;

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.exists()) {
        std::fprintf(stderr, "make_project: no folder %s\n", argv[1]);
        return 1;
    }
    // Nobody answers here: whatever the station would ask ends up refused.
    TScopedScriptedDialogs dialogs;

    TProject project;
    project.ProgramDir = dir.absolutePath() + QLatin1Char('/');
    project.Exchange().CreateDefaultOutInFiles();
    TCRForm *room = project.CreateNewControlRoom(QStringLiteral("Key room"));
    auto owned = std::make_unique<TControlKey>();
    TControlKey *key = owned.get();
    key->setLeft(KeyLeft);
    key->setTop(KeyTop);
    room->InsertIndicator(std::move(owned));

    // Laid out once, so the offset of the client area below the menu bar is known.
    room->setGeometry(RoomLeft, RoomTop, RoomWidth, RoomHeight);
    room->show();
    QApplication::processEvents();
    room->move(RoomLeft, RoomTop);
    room->resize(RoomWidth, RoomHeight);
    const QPoint centre = key->mapTo(room, key->rect().center());

    const QString file = dir.filePath(QStringLiteral("project.cp"));
    if (!project.SaveProjectTo(file) || !QFile::exists(dir.filePath(QStringLiteral("000.dat")))) {
        std::fprintf(stderr, "make_project: cannot write the project in %s\n", argv[1]);
        return 1;
    }
    std::printf("%d %d\n", centre.x(), centre.y());
    // Nothing to save on the way out.
    project.setProjectFileName(QString());
    project.CloseAllRooms();
    return 0;
}
