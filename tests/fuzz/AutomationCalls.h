#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <cstring>

// One input of the automation harness: the variables beyond the
// instruments' own, then the calls a client makes, with their arguments.
// The seed maker writes cases through Encode.
//
//   byte 0   extra inputs (low half), extra outputs (high half)
//   a call   one byte: the member (below, modulo their number); an index
//            as a signed byte, or 0x80 and four bytes for any 32-bit
//            number; a value as eight bytes (any double, NaN included);
//            a file as one byte (TFile, modulo their number)
// Missing bytes read as zeros; at most MaxCalls calls are made.
struct TAutomationCalls
{
    enum TMember {
        InputCount,
        OutputCount,
        GetInputAt,       // index
        GetOutputAt,      // index
        GetInNameAt,      // index
        GetoutNameAt,     // index
        SetInputAt,       // index, value
        StartExchange,
        StopExchange,
        OpenProject,      // file
        DisplayTimerEvent,
        ExchangeTick,
        MemberCount
    };
    // The files OpenProject may name.
    enum TFile { ProjectFile, DamagedProjectFile, NoFile, Folder, EmptyName, FileCount };

    struct TCall
    {
        TMember Member = InputCount;
        qint32 Index = 0;
        double Value = 0.0;
        TFile File = ProjectFile;
    };

    int ExtraInputs = 0;
    int ExtraOutputs = 0;
    QList<TCall> Calls;

    static constexpr int MaxCalls = 256;
    static constexpr quint8 WideNumber = 0x80;

    static bool HasIndex(TMember m) { return m >= GetInputAt && m <= SetInputAt; }

    static TAutomationCalls Decode(const QByteArray &bytes)
    {
        TAutomationCalls c;
        qsizetype at = 0;
        auto byte = [&] { return at < bytes.size() ? quint8(bytes[at++]) : quint8(0); };
        const quint8 extra = byte();
        c.ExtraInputs = extra & 0x0F;
        c.ExtraOutputs = extra >> 4;
        while (at < bytes.size() && c.Calls.size() < MaxCalls) {
            TCall call;
            call.Member = TMember(byte() % MemberCount);
            if (HasIndex(call.Member)) {
                const quint8 first = byte();
                if (first == WideNumber) {
                    quint32 wide = 0;
                    for (int b = 0; b < 4; ++b)
                        wide |= quint32(byte()) << (8 * b);
                    call.Index = qint32(wide);
                } else {
                    call.Index = qint8(first);
                }
            }
            if (call.Member == SetInputAt) {
                quint64 raw = 0;
                for (int b = 0; b < 8; ++b)
                    raw |= quint64(byte()) << (8 * b);
                std::memcpy(&call.Value, &raw, sizeof raw);
            }
            if (call.Member == OpenProject)
                call.File = TFile(byte() % FileCount);
            c.Calls.append(call);
        }
        return c;
    }

    QByteArray Encode() const
    {
        QByteArray out;
        out.append(char((ExtraInputs & 0x0F) | (ExtraOutputs & 0x0F) << 4));
        for (const TCall &call : Calls) {
            out.append(char(call.Member));
            if (HasIndex(call.Member)) {
                if (call.Index >= -127 && call.Index <= 127) {
                    out.append(char(qint8(call.Index)));
                } else {
                    out.append(char(WideNumber));
                    for (int b = 0; b < 4; ++b)
                        out.append(char(quint32(call.Index) >> (8 * b)));
                }
            }
            if (call.Member == SetInputAt) {
                quint64 raw = 0;
                std::memcpy(&raw, &call.Value, sizeof raw);
                for (int b = 0; b < 8; ++b)
                    out.append(char(raw >> (8 * b)));
            }
            if (call.Member == OpenProject)
                out.append(char(call.File));
        }
        return out;
    }
};
