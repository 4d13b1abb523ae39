// Builds the demo project with the station's own project code: two rooms,
// "Резервуар" (tank) and "Нагреватель" (heater), holding every instrument
// kind, linked to the variables of the demo plant (tools/simulator):
//   outputs, in demo-out.dat: Насос, Клапан, Уставка, Амплитуда
//   inputs, from demo-in.dat: Уровень, Температура, Синус, Шум, Перелив
// both beside the project file, wherever it is opened.
// Usage: tarvel-make-demo DIR  (writes DIR/demo.cp)

#include "project/Exchange.h"
#include "project/Project.h"
#include "project/Variables.h"
#include "rooms/CRForm.h"
#include "rooms/InstrumentKinds.h"
#include "instruments/BaseIndicator.h"
#include "instruments/IndicatorGraph.h"
#include "toolkit/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QStandardItemModel>
#include <QVariant>

#include <cstdio>
#include <initializer_list>
#include <utility>

namespace {

using Properties = std::initializer_list<std::pair<const char *, QVariant>>;

// The variables in the order of the plant's files.
const QStringList OutputNames = {QStringLiteral("Насос"), QStringLiteral("Клапан"), QStringLiteral("Уставка"),
                                 QStringLiteral("Амплитуда")};
const QStringList InputNames = {QStringLiteral("Уровень"), QStringLiteral("Температура"), QStringLiteral("Синус"),
                                QStringLiteral("Шум"), QStringLiteral("Перелив")};

class DemoBuilder
{
public:
    explicit DemoBuilder(TProject &project)
        : m_project(project)
    {
    }

    TCRForm *Room(const QString &caption, QRect geometry)
    {
        TCRForm *room = m_project.CreateNewControlRoom(caption);
        room->setGeometry(geometry);
        return room;
    }

    // Places an instrument of `kind` and links it to the named variables
    // (a recorder's first is its main value, the others its lines). The
    // first instrument of a variable names the variable it was given.
    TBaseIndicator *Place(TCRForm *room, int kind, QRect bounds, const QStringList &variables, Properties properties)
    {
        // The lines below rely on two effects of inserting: the instrument becomes the last of the
        // room, and a variable made for it becomes the last of its list.
        room->InsertIndicator(CreateInstrumentOfKind(kind));
        TBaseIndicator *instrument = room->Instrument(room->InstrumentCount() - 1);
        // Instruments that display read the project's inputs; the others set its outputs.
        const bool display = instrument->Mode() == TBaseIndicator::Indicator;
        QStandardItemModel *list = m_project.Variables(display ? TProject::InputKind : TProject::OutputKind);
        // Fetched before the loop, since named() may append rows and the last one would then be
        // another variable.
        QStandardItem *own = list->item(list->rowCount() - 1);
        for (int i = 0; i < variables.size(); ++i) {
            // Three cases. A first variable not yet known takes over the instrument's own by
            // renaming. A first variable already known replaces the instrument's own, which is
            // deleted. Further variables are linked, and created if need be. So the Bar names
            // "Уровень", and the Label after it drops its own variable and links to the Bar's.
            QStandardItem *existing = find(list, variables[i]);
            if (i == 0 && !existing) {
                QString name = variables[i];
                m_project.RenameVariable(own, name);
                continue;
            }
            // Removes the variable that came with the instrument, which would otherwise stay in
            // the project unused; own must not be touched after this.
            if (i == 0)
                m_project.DeleteVariable(own);
            // For the first variable existing is set whenever this line is reached, so named() is
            // called for further ones only.
            m_project.MakeLink(existing ? existing : named(list, display, variables[i]), instrument);
        }
        // Properties first: a change of style turns the instrument round.
        for (const auto &[name, value] : properties)
            instrument->setProperty(name, value);
        // Comes after the properties so that these bounds are the last word on size and place.
        instrument->setGeometry(bounds);
        return instrument;
    }

    // The plant's two files, in the plant's order of variables. Their names
    // are relative, so they mean the folder the project is opened from on
    // any machine, not the one it was made in.
    void Files()
    {
        TExchange &exchange = m_project.Exchange();
        exchange.setInFiles({{QStringLiteral("demo-in.dat"), numbers(TProject::InputKind, InputNames)}});
        exchange.setOutFiles({{QStringLiteral("demo-out.dat"), numbers(TProject::OutputKind, OutputNames)}});
    }

private:
    static QStandardItem *find(const QStandardItemModel *list, const QString &name)
    {
        // The first match wins. Null means that no variable has this name yet, which Place uses to
        // choose between renaming and linking.
        for (int row = 0; row < list->rowCount(); ++row)
            if (Variables::Name(list->item(row)) == name)
                return list->item(row);
        return nullptr;
    }

    // A further variable of a recorder that no instrument brought yet.
    QStandardItem *named(QStandardItemModel *list, bool input, const QString &name)
    {
        // Both calls are expected to append, as the new variable is then taken from the last row.
        if (input)
            m_project.AddInput(name);
        else
            m_project.AddOutPut(name);
        return list->item(list->rowCount() - 1);
    }

    QList<qint32> numbers(int kind, const QStringList &names) const
    {
        // A name without a variable is skipped and leaves no gap, so all later ones would move up
        // a place in the file. Hence both rooms have to be complete before Files runs.
        QList<qint32> vars;
        for (const QString &name : names)
            if (const QStandardItem *variable = find(m_project.Variables(kind), name))
                vars.append(Variables::Number(variable));
        return vars;
    }

    // Not owned; main keeps the project.
    TProject &m_project;
};

// A recorder on white paper, its main line and its further lines in their own colours.
void PaintRecorder(TBaseIndicator *instrument, TColor main, const QList<TColor> &lines)
{
    // The instrument has to be of kind Recorder, since the cast gives null for any other class.
    auto *recorder = qobject_cast<TIndicatorGraph *>(instrument);
    recorder->setFonColor(clWhite);
    recorder->setGridColor(clSilver);
    recorder->setLineColor(main);
    recorder->setLineWidth(2);
    for (int line = 0; line < lines.size(); ++line) {
        TLineRecord record;
        // The record is read, given its colour and written back, so its other fields keep their
        // values. A colour for a line the recorder does not have is passed over.
        if (recorder->GetLine(line, record)) {
            record.Color = lines[line];
            recorder->SetLine(line, record);
        }
    }
}

// The values go to CreateInstrumentOfKind as plain numbers, so they have to agree with the kinds
// known there; reordering the names without their numbers is fine, renumbering is not.
enum Kind { Label = 1, Bar = 2, Key = 3, Led = 4, TrackBar = 5, Edit = 6, Meter = 7, Dial = 8, DialControl = 9, Alarm = 10, Recorder = 11 };

// The Bar is placed first and brings "Уровень"; the Label, the Alarm and the Recorder then share
// that one variable.
void BuildTankRoom(DemoBuilder &demo)
{
    TCRForm *room = demo.Room(QStringLiteral("Резервуар"), QRect(20, 180, 640, 470));
    demo.Place(room, Bar, QRect(20, 20, 110, 300), {QStringLiteral("Уровень")},
               {{"Header", QStringLiteral("Уровень, %")}, {"Style", QStringLiteral("isVertical")}, {"Max", 100}, {"Min", 0}, {"Graduations", 5},
                {"MinorGraduations", 1}, {"UpLimit", 90}, {"LowLimit", 10}});
    demo.Place(room, Label, QRect(150, 20, 120, 60), {QStringLiteral("Уровень")},
               {{"Header", QStringLiteral("Уровень")}, {"Precision", 1}});
    demo.Place(room, Led, QRect(150, 100, 120, 60), {QStringLiteral("Перелив")}, {{"Header", QStringLiteral("Перелив")}});
    // The limit of 95 lies above the UpLimit of 90 given to the Bar and the Recorder for the same
    // variable.
    demo.Place(room, Alarm, QRect(150, 180, 120, 60), {QStringLiteral("Уровень")},
               {{"Header", QStringLiteral("Сирена")}, {"Limit", 95}});
    demo.Place(room, Key, QRect(300, 20, 120, 80), {QStringLiteral("Насос")}, {{"Header", QStringLiteral("Насос")}});
    // Properties are applied in the order listed, so Max and Min are in place before Current is
    // set.
    demo.Place(room, TrackBar, QRect(440, 20, 170, 80), {QStringLiteral("Клапан")},
               {{"Header", QStringLiteral("Клапан, %")}, {"Max", 100}, {"Min", 0}, {"Graduations", 4},
                {"Increment", 5}, {"Current", 30}});
    // One variable only, so there are no further lines to colour.
    PaintRecorder(demo.Place(room, Recorder, QRect(300, 130, 310, 240), {QStringLiteral("Уровень")},
                             {{"Max", 100}, {"Min", 0}, {"Graduations", 4}, {"TimeInterval", 60},
                              {"LineInterval", 10}, {"UpLimit", 90}, {"LowLimit", 10}}),
                  clBlue, {});
}

void BuildHeaterRoom(DemoBuilder &demo)
{
    // Beside the tank room: that one ends at 20 + 640 = 660, which leaves a gap of 20.
    TCRForm *room = demo.Room(QStringLiteral("Нагреватель"), QRect(680, 180, 640, 470));
    // First to use "Температура", so its variable takes the name, and the Dial and the Recorder
    // link to it.
    demo.Place(room, Meter, QRect(20, 20, 220, 170), {QStringLiteral("Температура")},
               {{"Header", QStringLiteral("Температура")}, {"Max", 150}, {"Min", 0}, {"Graduations", 6},
                {"UpLimit", 120}});
    demo.Place(room, Dial, QRect(260, 20, 170, 170), {QStringLiteral("Температура")},
               {{"Header", QStringLiteral("Температура")}, {"Max", 150}, {"Min", 0}, {"Graduations", 6}});
    demo.Place(room, DialControl, QRect(450, 20, 170, 170), {QStringLiteral("Уставка")},
               {{"Header", QStringLiteral("Уставка")}, {"Max", 150}, {"Min", 0}, {"Graduations", 6},
                {"Increment", 5}, {"Current", 60}});
    demo.Place(room, Edit, QRect(450, 210, 170, 60), {QStringLiteral("Амплитуда")},
               {{"Header", QStringLiteral("Амплитуда")}, {"Max", 50}, {"Min", 0}, {"Increment", 5}, {"Current", 20}});
    // Has to stay ahead of the Recorder if "Синус" is to come from this Label's own variable.
    demo.Place(room, Label, QRect(450, 290, 170, 60), {QStringLiteral("Синус")},
               {{"Header", QStringLiteral("Синус")}, {"Precision", 2}});
    // "Температура" and "Синус" exist by now and are linked; "Шум" appears here for the first time
    // and is added by named(). The two colours at the end belong to the two further lines. The
    // scale goes below zero, unlike those of the Meter and the Dial.
    PaintRecorder(demo.Place(room, Recorder, QRect(20, 210, 410, 200),
                             {QStringLiteral("Температура"), QStringLiteral("Синус"), QStringLiteral("Шум")},
                             {{"Max", 150}, {"Min", -50}, {"Graduations", 4}, {"TimeInterval", 60},
                              {"LineInterval", 10}}),
                  clRed, {clGreen, clPurple});
}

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
        std::fprintf(stderr, "tarvel-make-demo: no folder %s\n", argv[1]);
        return 1;
    }
    // Nothing here waits for a user.
    TConsoleDialogs dialogs;
    TDialogs::install(&dialogs);

    TProject project;
    project.ProgramDir = dir.absolutePath() + QLatin1Char('/');
    DemoBuilder demo(project);
    BuildTankRoom(demo);
    BuildHeaterRoom(demo);
    demo.Files();

    const QString file = dir.absoluteFilePath(QStringLiteral("demo.cp"));
    const bool saved = project.SaveProjectTo(file);
    project.setProjectFileName(QString());
    project.CloseAllRooms();
    TDialogs::install(nullptr);
    if (!saved) {
        std::fprintf(stderr, "tarvel-make-demo: cannot write %s\n", qPrintable(file));
        return 1;
    }
    std::printf("%s\n", qPrintable(file));
    return 0;
}
