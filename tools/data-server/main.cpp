// tarvel-data-server: an example data server for the station's TCP/IP
// client. It serves a list of variables, takes the client's subscription and
// the descriptions of the outputs it publishes, and prints every value the
// client sends. Everything it learns goes to standard output, one line a
// message:
//
//   tarvel-data-server --port 1024 --var Pressure:0:bar --var Valve:1
//
// The protocol itself is DataSession's, shared with the demo plant.
#include "DataSession.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QList>
#include <QLocale>
#include <QTcpSocket>

#include <cstdio>
#include <optional>

namespace {

// Flushed after each line, so a program reading the output through a pipe sees a message when it
// happens.
void Print(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

// Says what one client's messages were, one line each.
void Report(TDataSession *session, const QList<TServerVariable> &variables)
{
    // Holds the number by value, because the slots that copy this lambda run long after Report has
    // returned.
    const auto say = [number = session->Number()](const QString &text) {
        Print(QStringLiteral("client %1: %2").arg(number).arg(text));
    };
    say(QStringLiteral("connected from %1").arg(session->Socket()->peerAddress().toString()));
    // The session is also the context object of these connections, so they end when it is
    // destroyed.
    QObject::connect(session, &TDataSession::variableListSent, session, [say](qsizetype count) {
        say(QStringLiteral("variable list asked for, %1 sent").arg(count));
    });
    QObject::connect(session, &TDataSession::ready, session, [say] { say(QStringLiteral("ready")); });
    QObject::connect(session, &TDataSession::outputsDescribed, session, [say](const QStringList &names) {
        say(QStringLiteral("outputs: %1").arg(names.join(QStringLiteral(", "))));
    });
    // Keeps a reference to the list, which therefore has to outlive every session; main declares
    // it before the server for that reason.
    QObject::connect(session, &TDataSession::subscribed, session, [say, &variables](const QList<qint32> &numbers) {
        QStringList chosen;
        for (const qint32 number : numbers) {
            // The client's numbers are taken as positions in the list, counted from 0. With the
            // default variables 2 is Valve, while -1 and 4 are reported as unknown.
            const bool known = number >= 0 && number < variables.size();
            chosen.append(QStringLiteral("%1 (%2)").arg(number).arg(
                known ? variables[number].Name : QStringLiteral("no such variable")));
        }
        say(QStringLiteral("subscription: %1").arg(chosen.join(QStringLiteral(", "))));
    });
    QObject::connect(session, &TDataSession::valuesReceived, session, [say, session](const QList<double> &values) {
        QStringList pairs;
        // Both places are filled in one pass, so an output name that itself contains %2 is printed
        // unchanged. The number gets the fewest digits that still read back as the same double.
        for (qsizetype i = 0; i < values.size(); ++i)
            pairs.append(QStringLiteral("%1=%2").arg(session->Outputs().value(i),
                                                     QString::number(values[i], 'g', QLocale::FloatingPointShortest)));
        say(QStringLiteral("values: %1").arg(pairs.join(QStringLiteral(", "))));
    });
    QObject::connect(session, &TDataSession::notUnderstood, session, [say](qsizetype bytes) {
        say(QStringLiteral("%1 bytes not understood").arg(bytes));
    });
    QObject::connect(session, &TDataSession::gone, session, [say] { say(QStringLiteral("gone")); });
}

// NAME[:KIND[:STATUS]]
std::optional<TServerVariable> ParseVariable(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    // Everything after the second colon is status, further colons included: "Valve:1:open:manual"
    // gives kind 1 and status "open:manual". Missing parts come out empty.
    TServerVariable variable{parts.value(0), 0, parts.mid(2).join(QLatin1Char(':'))};
    if (variable.Name.isEmpty())
        return std::nullopt;
    // A bare name keeps kind 0, but a colon demands a number: "Valve:" and "Pump::auto" are
    // refused, as is a kind of 256, which would not fit the record's single byte.
    if (parts.size() > 1) {
        bool ok = false;
        const uint kind = parts[1].toUInt(&ok);
        if (!ok || kind > 255)
            return std::nullopt;
        variable.Kind = quint8(kind);
    }
    return variable;
}

} // namespace

// Returns 2 for a bad port, address or variable and 1 when the address cannot be taken; otherwise
// the event loop runs until the program is ended.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("tarvel-data-server"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "An example data server for Tarvel's TCP/IP client: serves a list of variables, records the "
        "subscription and the output descriptions it receives and prints the values the station sends."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("The port to listen on (default 1024; 0 takes a free one)."),
                                        QStringLiteral("PORT"), QStringLiteral("1024"));
    const QCommandLineOption listenOption(QStringLiteral("listen"),
                                          QStringLiteral("The address to listen on (default 127.0.0.1)."),
                                          QStringLiteral("ADDRESS"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption varOption(
        QStringLiteral("var"),
        QStringLiteral("A variable to serve, in list order: its name, its kind (0 to 255, default 0) and its "
                       "status text. Without any: Pressure, Temperature, Valve and Pump."),
        QStringLiteral("NAME[:KIND[:STATUS]]"));
    parser.addOption(portOption);
    parser.addOption(listenOption);
    parser.addOption(varOption);
    // Ends the program itself on --help or an unknown option.
    parser.process(app);

    bool portOk = false;
    // Read as a full uint so that the range test sees the real number; 70000 cast straight to
    // quint16 would become port 4464.
    const uint port = parser.value(portOption).toUInt(&portOk);
    const QHostAddress address(parser.value(listenOption));
    // The address is null when the text is no IP address, a host name for example.
    if (!portOk || port > 65535 || address.isNull()) {
        std::fprintf(stderr, "tarvel-data-server: bad port or address\n");
        return 2;
    }
    QStringList specs = parser.values(varOption);
    // The defaults are written as option texts and pass through the same parser as the user's.
    if (specs.isEmpty())
        specs = {QStringLiteral("Pressure:0:bar"), QStringLiteral("Temperature:0:°C"), QStringLiteral("Valve:1:open"),
                 QStringLiteral("Pump:2:auto")};
    QList<TServerVariable> variables;
    for (const QString &spec : specs) {
        const std::optional<TServerVariable> variable = ParseVariable(spec);
        if (!variable) {
            std::fprintf(stderr, "tarvel-data-server: bad variable %s\n", qPrintable(spec));
            return 2;
        }
        variables.append(*variable);
    }

    // Returns a copy for each request. The order of the list must not change while clients are
    // connected, since subscriptions refer to positions in it.
    TDataServer server([&variables] { return variables; });
    QString error;
    if (!server.Listen(address, quint16(port), error)) {
        std::fprintf(stderr, "tarvel-data-server: %s\n", qPrintable(error));
        return 1;
    }
    // Asks the server for the port, because with --port 0 the system has chosen it.
    Print(QStringLiteral("listening on %1:%2").arg(server.Address().toString()).arg(server.Port()));
    // Connected before the event loop starts, and new connections are only delivered from there,
    // so the first client is reported too.
    QObject::connect(&server, &TDataServer::sessionStarted,
                     [&variables](TDataSession *session) { Report(session, variables); });
    return app.exec();
}
