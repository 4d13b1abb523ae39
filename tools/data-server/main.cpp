// tarvel-data-server: an example data server for the station's TCP/IP
// client. It serves a list of variables, takes the client's subscription and
// the descriptions of the outputs it publishes, and prints every value the
// client sends. Everything it learns goes to standard output, one line a
// message:
//
//   tarvel-data-server --port 1024 --var Pressure:0:bar --var Valve:1
//
// The protocol frames nothing: a message is known by its size and by what
// came before it. Commands (26 bytes) are recognised by their word. Once the
// client is ready and has described its outputs, every 8 bytes per output
// are a set of values. Anything else before that is a burst of the user's
// doing (a subscription or output descriptions), taken whole once the
// client has been quiet for a moment.
#include <QByteArray>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QList>
#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr qsizetype RecordSize = 264;
constexpr int NameLimit = 200;
constexpr int StatusOffset = 201;
constexpr int StatusLimit = 50;
constexpr int KindOffset = 252;
constexpr qsizetype CommandSize = 26;
constexpr const char *CodePage = "windows-1251";
// How long the client stays quiet before a burst counts as one message.
constexpr int QuietMs = 100;

struct TServerVariable
{
    QString Name;
    quint8 Kind = 0;
    QString Status;
};

void Print(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

QByteArray Record(const TServerVariable &variable)
{
    QByteArray record(RecordSize, '\0');
    QStringEncoder encode(CodePage);
    const QByteArray name = QByteArray(encode(variable.Name)).left(NameLimit);
    const QByteArray status = QByteArray(encode(variable.Status)).left(StatusLimit);
    record[0] = char(name.size());
    std::memcpy(record.data() + 1, name.constData(), name.size());
    record[StatusOffset] = char(status.size());
    std::memcpy(record.data() + StatusOffset + 1, status.constData(), status.size());
    record[KindOffset] = char(variable.Kind);
    return record;
}

QString RecordName(QByteArrayView record)
{
    const int length = std::min<int>(quint8(record[0]), NameLimit);
    QStringDecoder decode(CodePage);
    return decode(record.sliced(1, length));
}

// An output description as the client writes it: a name that fits, kind 1,
// no status.
bool IsDescription(QByteArrayView record)
{
    return quint8(record[0]) <= NameLimit && record[StatusOffset] == 0 && record[KindOffset] == 1;
}

class TSession : public QObject
{
public:
    TSession(QTcpSocket *socket, int number, const QList<TServerVariable> &variables)
        : m_socket(socket)
        , m_number(number)
        , m_variables(variables)
    {
        m_quiet.setSingleShot(true);
        m_quiet.setInterval(QuietMs);
        connect(&m_quiet, &QTimer::timeout, this, [this] { Process(true); });
        connect(socket, &QTcpSocket::readyRead, this, [this] {
            m_pending += m_socket->readAll();
            Process(false);
            if (!m_pending.isEmpty())
                m_quiet.start();
        });
        Say(QStringLiteral("connected from %1").arg(socket->peerAddress().toString()));
    }

    void Say(const QString &text) const { Print(QStringLiteral("client %1: %2").arg(m_number).arg(text)); }

private:
    // The command at the head of the pending bytes: its word, nothing when
    // the head is no command, an empty word when it may be one still coming.
    std::optional<QByteArray> HeadCommand() const
    {
        for (const QByteArray &word : {QByteArray("NeedServerVariable"), QByteArray("ReadyToStart")}) {
            QByteArray message(CommandSize, '\0');
            message[0] = char(word.size());
            std::memcpy(message.data() + 1, word.constData(), word.size());
            const qsizetype have = std::min(m_pending.size(), CommandSize);
            if (m_pending.first(have) == message.first(have))
                return have == CommandSize ? word : QByteArray();
        }
        return std::nullopt;
    }

    void Process(bool burstOver)
    {
        while (!m_pending.isEmpty()) {
            if (const std::optional<QByteArray> word = HeadCommand()) {
                if (word->isEmpty() && !burstOver)
                    return;
                if (!word->isEmpty()) {
                    m_pending.remove(0, CommandSize);
                    Command(*word);
                    continue;
                }
            }
            const qsizetype valuesSize = m_outputs.size() * 8;
            if (m_ready && valuesSize > 0) {
                if (m_pending.size() < valuesSize)
                    return;
                Values(m_pending.first(valuesSize));
                m_pending.remove(0, valuesSize);
                continue;
            }
            if (!burstOver)
                return;
            Burst(m_pending);
            m_pending.clear();
        }
    }

    void Command(const QByteArray &word)
    {
        if (word == "NeedServerVariable") {
            QByteArray list;
            for (const TServerVariable &variable : m_variables)
                list += Record(variable);
            m_socket->write(list);
            m_ready = false;
            Say(QStringLiteral("variable list asked for, %1 sent").arg(m_variables.size()));
        } else {
            m_ready = true;
            Say(QStringLiteral("ready"));
        }
    }

    void Burst(const QByteArray &bytes)
    {
        if (bytes.size() % RecordSize == 0) {
            QStringList names;
            for (qsizetype at = 0; at < bytes.size(); at += RecordSize) {
                const QByteArrayView record = QByteArrayView(bytes).sliced(at, RecordSize);
                if (!IsDescription(record)) {
                    names.clear();
                    break;
                }
                names.append(RecordName(record));
            }
            if (!names.isEmpty()) {
                m_outputs = names;
                Say(QStringLiteral("outputs: %1").arg(names.join(QStringLiteral(", "))));
                return;
            }
        }
        if (bytes.size() % 4 == 0) {
            QStringList chosen;
            for (qsizetype at = 0; at < bytes.size(); at += 4) {
                const qint32 number = qFromLittleEndian<qint32>(bytes.constData() + at);
                const bool known = number >= 0 && number < m_variables.size();
                chosen.append(QStringLiteral("%1 (%2)").arg(number).arg(
                    known ? m_variables[number].Name : QStringLiteral("no such variable")));
            }
            Say(QStringLiteral("subscription: %1").arg(chosen.join(QStringLiteral(", "))));
            return;
        }
        Say(QStringLiteral("%1 bytes not understood").arg(bytes.size()));
    }

    void Values(QByteArrayView bytes)
    {
        QStringList values;
        for (qsizetype i = 0; i < m_outputs.size(); ++i) {
            const double value = qFromLittleEndian<double>(bytes.data() + i * 8);
            values.append(QStringLiteral("%1=%2").arg(
                m_outputs[i], QString::number(value, 'g', QLocale::FloatingPointShortest)));
        }
        Say(QStringLiteral("values: %1").arg(values.join(QStringLiteral(", "))));
    }

    QTcpSocket *m_socket;
    int m_number;
    const QList<TServerVariable> &m_variables;
    QByteArray m_pending;
    QTimer m_quiet;
    QStringList m_outputs;
    bool m_ready = false;
};

// NAME[:KIND[:STATUS]]
std::optional<TServerVariable> ParseVariable(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    TServerVariable variable{parts.value(0), 0, parts.mid(2).join(QLatin1Char(':'))};
    if (variable.Name.isEmpty())
        return std::nullopt;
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
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    const QHostAddress address(parser.value(listenOption));
    if (!portOk || port > 65535 || address.isNull()) {
        std::fprintf(stderr, "tarvel-data-server: bad port or address\n");
        return 2;
    }
    QStringList specs = parser.values(varOption);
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

    QTcpServer server;
    if (!server.listen(address, quint16(port))) {
        std::fprintf(stderr, "tarvel-data-server: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    Print(QStringLiteral("listening on %1:%2").arg(server.serverAddress().toString()).arg(server.serverPort()));
    int clients = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            auto *session = new TSession(socket, ++clients, variables);
            session->setParent(socket);
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, session] {
                session->Say(QStringLiteral("gone"));
                socket->deleteLater();
            });
        }
    });
    return app.exec();
}
