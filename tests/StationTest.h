#pragma once

#include "FindControl.h"
#include "TestSupport.h"

#include "app/MainForm.h"
#include "instruments/BaseIndicator.h"
#include "project/Exchange.h"
#include "project/Project.h"
#include "rooms/CRForm.h"
#include "toolkit/Dialogs.h"

#include <QAction>
#include <QObject>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

#include <QTest>

// What most tests start from: scripted dialogs, a home folder of its own,
// and no save question when it goes. startStation() brings the main window
// with its project; startProject() a project alone, as the exchange and
// the automation run it.
class TStationTest : public QObject
{
protected:
    void startStation()
    {
        prepare();
        m_main = std::make_unique<TMainForm>();
        adopt(m_main->Project());
    }

    void startProject()
    {
        prepare();
        m_ownProject = std::make_unique<TProject>();
        adopt(*m_ownProject);
    }

    void stopStation()
    {
        // A test may have destroyed the window, and the project with it.
        if (TProject *project = m_main ? &m_main->Project() : m_ownProject.get())
            project->setProjectFileName(QString());
        m_main.reset();
        m_ownProject.reset();
        m_project = nullptr;
        m_exchange = nullptr;
        m_dir.reset();
        m_dialogs.reset();
    }

    // A new room through the main window's menu command, on the screen.
    TCRForm *newRoom()
    {
        FindControl<QAction>(*m_main, "NewControlRoom1")->trigger();
        TCRForm *room = m_project->Room(m_project->RoomCount());
        if (room) {
            room->resize(420, 300);
            if (!QTest::qWaitForWindowExposed(room))
                return nullptr;
        }
        return room;
    }

    // Arms the tool button of the kind and clicks the room's background there.
    TBaseIndicator *placeWithTool(TCRForm *room, int tag, QPoint at)
    {
        QToolButton *button = m_main->ToolButton(tag);
        if (!button)
            return nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        const int before = room->InstrumentCount();
        QTest::mouseMove(room->Client(), at);
        QTest::mouseClick(room->Client(), Qt::LeftButton, Qt::NoModifier, at);
        return room->InstrumentCount() == before + 1 ? room->Instrument(before) : nullptr;
    }

    std::unique_ptr<TScopedScriptedDialogs> m_dialogs;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TMainForm> m_main;
    TProject *m_project = nullptr;
    TExchange *m_exchange = nullptr;

private:
    void prepare()
    {
        m_dialogs = std::make_unique<TScopedScriptedDialogs>();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void adopt(TProject &project)
    {
        m_project = &project;
        m_exchange = &project.Exchange();
        m_project->ProgramDir = m_dir->path() + QLatin1Char('/');
    }

    std::unique_ptr<TProject> m_ownProject;
};
