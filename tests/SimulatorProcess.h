#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <QTest>

// The demo plant's simulator run by a test: what it says is kept, so that
// a test can wait for a line, and it is ended with the test.
class TSimulatorProcess
{
public:
    explicit TSimulatorProcess(const QStringList &arguments,
                               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(TARVEL_SIMULATOR), arguments);
        m_process.waitForStarted();
    }
    ~TSimulatorProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    Q_DISABLE_COPY(TSimulatorProcess)

    bool IsRunning() const { return m_process.state() == QProcess::Running; }

    // Everything said so far on standard output and on standard error.
    const QString &Output()
    {
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_output;
    }
    const QString &Errors()
    {
        m_errors += QString::fromUtf8(m_process.readAllStandardError());
        return m_errors;
    }
    // Until standard output (or error) has said `text` `times` times.
    bool WaitForOutput(const QString &text, int times = 1, int timeout = 5000)
    {
        return QTest::qWaitFor([&] { return Output().count(text) >= times; }, timeout);
    }
    bool WaitForError(const QString &text, int times = 1, int timeout = 5000)
    {
        return QTest::qWaitFor([&] { return Errors().count(text) >= times; }, timeout);
    }
    // The port of a TCP mode, as it says it at start; 0 before.
    quint16 Port()
    {
        if (!WaitForOutput(QStringLiteral("listening on")))
            return 0;
        return QRegularExpression(QStringLiteral("listening on [^\\n]*:(\\d+)")).match(Output()).captured(1).toUShort();
    }

private:
    QProcess m_process;
    QString m_output;
    QString m_errors;
};
