#pragma once

#include <QByteArray>
#include <QList>

#include <algorithm>

// One input of the TCP/IP client's harness: a script of steps, each a byte
// (its value modulo StepCount) and the bytes of its arguments. A script that
// ends early reads zeros, so every input is a script.
namespace TcpScript {

enum TStep : quint8 {
    Connect,       // which: the server, a port where none listens, no address
    Disconnect,
    NeedList,
    Feed,          // length (2 bytes), the bytes, the piece size in units of 8 less one
    ServerSends,   // length (2 bytes), the bytes
    ServerCloses,  // even: gently, odd: at once
    Subscribe,     // count, then the positions
    Assign,        // received variable + 1, input + 1
    Unassign,      // input + 1
    Publish,       // count, then the output numbers
    Describe,
    Ready,
    SendValues,    // the value of output 0, plus 128.5
    FormStep,      // the settings dialog's command, and its arguments
    StepCount
};

// The settings dialog's commands (FormStep's first byte).
enum TFormStep : quint8 {
    ShowInputs,
    ShowOutputs,
    Choose,         // 0 mod 3 everything, 1 the selected row, 2 nothing; with bit 2: cancelled
    ConnectButton,  // odd: the address confirmed, even: cancelled
    GetListButton,
    SendButton,
    SelectRow,      // the row
    ChooseServerVariable,  // the entry of the drop-down list
    FormStepCount
};

// A number in a list: -2 to 9, so that lists name what exists and a little more.
inline qint32 NumberOf(quint8 byte)
{
    return qint32(byte % 12) - 2;
}

} // namespace TcpScript

class TScriptReader
{
public:
    explicit TScriptReader(const QByteArray &bytes)
        : m_bytes(bytes)
    {
    }

    bool AtEnd() const { return m_at >= m_bytes.size(); }

    quint8 Byte() { return AtEnd() ? 0 : quint8(m_bytes[m_at++]); }

    int Length()
    {
        const int low = Byte();
        return low | Byte() << 8;
    }

    QByteArray Bytes(qsizetype count)
    {
        const qsizetype taken = std::min(count, m_bytes.size() - std::min(m_at, m_bytes.size()));
        const QByteArray bytes = m_bytes.mid(m_at, taken);
        m_at += taken;
        return bytes;
    }

    QList<qint32> Numbers()
    {
        QList<qint32> numbers;
        for (int count = Byte() % 8; count > 0; --count)
            numbers.append(TcpScript::NumberOf(Byte()));
        return numbers;
    }

private:
    QByteArray m_bytes;
    qsizetype m_at = 0;
};

// Writes a script, for the seeds.
class TScriptWriter
{
public:
    TScriptWriter &Step(TcpScript::TStep step, const QByteArray &arguments = {})
    {
        m_bytes += char(step);
        m_bytes += arguments;
        return *this;
    }

    TScriptWriter &Form(TcpScript::TFormStep step, const QByteArray &arguments = {})
    {
        return Step(TcpScript::FormStep, char(step) + arguments);
    }

    static QByteArray Sized(const QByteArray &bytes)
    {
        return QByteArray(1, char(bytes.size())) + char(bytes.size() >> 8) + bytes;
    }

    // Positions -2 to 9, as NumberOf reads them.
    static QByteArray Numbers(const QList<qint32> &numbers)
    {
        QByteArray bytes(1, char(numbers.size()));
        for (const qint32 number : numbers)
            bytes += char(number + 2);
        return bytes;
    }

    QByteArray Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};
