#pragma once

#include "TestSupport.h"

#include "app/MainForm.h"
#include "instruments/BaseIndicator.h"
#include "project/Exchange.h"
#include "project/Project.h"
#include "toolkit/Dialogs.h"

#include <QObject>
#include <QTemporaryDir>

#include <memory>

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
