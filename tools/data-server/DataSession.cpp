/*
 * Encodes variables into fixed records and turns one client's unframed byte stream into signals.
 * Arriving bytes collect in m_pending, from which Process takes commands and value sets as soon as
 * they are complete. What it cannot place waits until the m_quiet timer runs out and then goes to
 * Burst as a whole. Commands set m_ready and Burst fills m_outputs, and together these decide
 * whether later bytes are read as values. TDataServer makes a session for each connection and
 * hands it out through sessionStarted.
 */
#include "DataSession.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTcpSocket>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace DataProtocol {

namespace {

constexpr const char *CodePage = "windows-1251";

} // namespace

QByteArray Record(const TServerVariable &variable)
{
    // Zero-filled, so unused bytes of both fields stay 0. The name "Pressure" with status "bar"
    // gives 8 at offset 0, text from 1, 3 at offset 201 and text from 202.
    QByteArray record(RecordSize, '\0');
    QStringEncoder encode(CodePage);
    // Cut after encoding, because the limit counts bytes; the code page has one byte per
    // character, so the cut splits none.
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
    // Read as unsigned: a length of 200 would be negative in a signed char.
    const int length = std::min<int>(quint8(record[0]), NameLimit);
    QStringDecoder decode(CodePage);
    return decode(record.sliced(1, length));
}

bool IsDescription(QByteArrayView record)
{
    return quint8(record[0]) <= NameLimit && record[StatusOffset] == 0 && record[KindOffset] == 1;
}

} // namespace DataProtocol

using namespace DataProtocol;

TDataSession::TDataSession(QTcpSocket *socket, int number, VariableList variables)
    : QObject(socket)
    , m_socket(socket)
    , m_number(number)
    , m_variables(std::move(variables))
{
    // Each start() begins the wait anew, so the timer runs out only after a full QuietMs without
    // bytes.
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(QuietMs);
    connect(&m_quiet, &QTimer::timeout, this, [this] {
        if (m_discarded > 0) {
            emit notUnderstood(m_discarded);
            m_discarded = 0;
            return;
        }
        Process(true);
    });
    connect(socket, &QTcpSocket::readyRead, this, [this] {
        const QByteArray bytes = m_socket->readAll();
        // A burst too long for any message is dropped whole, up to the
        // client's next pause.
        if (m_discarded > 0) {
            m_discarded += bytes.size();
            m_quiet.start();
            return;
        }
        m_pending += bytes;
        Process(false);
        // Checked after Process, so complete messages already taken out do not count towards the
        // limit.
        if (m_pending.size() > BurstLimit) {
            m_discarded = m_pending.size();
            m_pending.clear();
        }
        if (!m_pending.isEmpty() || m_discarded > 0)
            m_quiet.start();
    });
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        // Stopped first, so a burst cut off by the disconnect is not reported. Deleting the socket
        // also deletes this session, its child, which is why gone() is emitted before.
        m_quiet.stop();
        emit gone();
        m_socket->deleteLater();
    });
}

std::optional<QByteArray> TDataSession::HeadCommand() const
{
    for (const QByteArray &word : {QByteArray("NeedServerVariable"), QByteArray("ReadyToStart")}) {
        QByteArray message(CommandSize, '\0');
        message[0] = char(word.size());
        std::memcpy(message.data() + 1, word.constData(), word.size());
        // Compares only the bytes that have come: a lone 18, the length of "NeedServerVariable",
        // already counts as a possible command. The zero padding has to match too.
        const qsizetype have = std::min(m_pending.size(), CommandSize);
        if (m_pending.first(have) == message.first(have))
            return have == CommandSize ? word : QByteArray();
    }
    return std::nullopt;
}

void TDataSession::Process(bool burstOver)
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
        const qsizetype valuesSize = m_outputs.size() * ValueSize;
        if (m_ready && valuesSize > 0) {
            // With three outputs a set is 24 bytes, so 50 pending bytes give two sets and leave 2,
            // which stay pending even after a pause.
            if (m_pending.size() < valuesSize)
                return;
            QList<double> values;
            values.reserve(m_outputs.size());
            for (qsizetype i = 0; i < m_outputs.size(); ++i)
                values.append(qFromLittleEndian<double>(m_pending.constData() + i * ValueSize));
            m_pending.remove(0, valuesSize);
            emit valuesReceived(values);
            continue;
        }
        if (!burstOver)
            return;
        const QByteArray burst = m_pending;
        m_pending.clear();
        Burst(burst);
    }
}

void TDataSession::Command(const QByteArray &word)
{
    if (word == "NeedServerVariable") {
        const QList<TServerVariable> variables = m_variables();
        QByteArray list;
        for (const TServerVariable &variable : variables)
            list += Record(variable);
        m_socket->write(list);
        // Until the next "ReadyToStart", bytes are bursts again and not values, though m_outputs
        // is kept.
        m_ready = false;
        emit variableListSent(variables.size());
    } else {
        m_ready = true;
        emit ready();
    }
}

void TDataSession::Burst(const QByteArray &bytes)
{
    // Descriptions are tried first because 264 is also a multiple of 4: 528 bytes could be two
    // records or 132 numbers. One record that fails the test sends the whole burst on to be read
    // as numbers.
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
            emit outputsDescribed(names);
            return;
        }
    }
    if (bytes.size() % 4 == 0) {
        QList<qint32> numbers;
        for (qsizetype at = 0; at < bytes.size(); at += 4)
            numbers.append(qFromLittleEndian<qint32>(bytes.constData() + at));
        emit subscribed(numbers);
        return;
    }
    emit notUnderstood(bytes.size());
}

TDataServer::TDataServer(TDataSession::VariableList variables, QObject *parent)
    : QObject(parent)
    , m_variables(std::move(variables))
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied.
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            emit sessionStarted(new TDataSession(socket, ++m_clients, m_variables));
    });
}

bool TDataServer::Listen(const QHostAddress &address, quint16 port, QString &error)
{
    if (m_server.listen(address, port))
        return true;
    error = m_server.errorString();
    return false;
}
