#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <cstring>

// One input of the exchange harness: the mode, the variables beyond the
// instruments' own, the two file lists and what the files hold. The bytes
// decide it all, so that the fuzzer reaches every combination; the seed
// maker writes cases through Encode.
//
//   byte 0   bit 0 "Dos Mode", bit 1 a control changes before the tick,
//            bit 2 no in.dat, bit 3 no out.dat,
//            bits 4-5 number of input files, bits 6-7 number of output files
//   byte 1   extra inputs (low half), extra outputs (high half)
//   a file   one byte: the path (low 2 bits) and the number of Vars (the
//            rest); then each number as a signed byte, or 0x80 and four
//            bytes for any 32-bit number
//   then     two bytes: the length of in.dat; in.dat; the rest is out.dat
// Missing bytes read as zeros.
struct TExchangeCase
{
    // The paths a file description may name.
    enum TPath { InFile, OutFile, NoFile, Folder };

    struct TFile
    {
        TPath Path = InFile;
        QList<qint32> Vars;
    };

    bool DosMode = false;
    bool ControlChanges = false;
    bool InMissing = false;
    bool OutMissing = false;
    int ExtraInputs = 0;
    int ExtraOutputs = 0;
    QList<TFile> InFiles;
    QList<TFile> OutFiles;
    QByteArray InBytes;
    QByteArray OutBytes;

    static constexpr int MaxFiles = 3;
    static constexpr int MaxVars = 63;
    static constexpr quint8 WideNumber = 0x80;

    static TExchangeCase Decode(const QByteArray &bytes)
    {
        TReader in{bytes};
        TExchangeCase c;
        const quint8 flags = in.Byte();
        c.DosMode = flags & 0x01;
        c.ControlChanges = flags & 0x02;
        c.InMissing = flags & 0x04;
        c.OutMissing = flags & 0x08;
        const int inFiles = (flags >> 4) & 0x03;
        const int outFiles = (flags >> 6) & 0x03;
        const quint8 extra = in.Byte();
        c.ExtraInputs = extra & 0x0F;
        c.ExtraOutputs = extra >> 4;
        for (int k = 0; k < inFiles; ++k)
            c.InFiles.append(in.File());
        for (int k = 0; k < outFiles; ++k)
            c.OutFiles.append(in.File());
        const int inLength = in.Byte() | in.Byte() << 8;
        c.InBytes = in.Take(inLength);
        c.OutBytes = in.Rest();
        return c;
    }

    QByteArray Encode() const
    {
        QByteArray out;
        out.append(char((DosMode ? 0x01 : 0) | (ControlChanges ? 0x02 : 0) | (InMissing ? 0x04 : 0)
                        | (OutMissing ? 0x08 : 0) | (qMin(int(InFiles.size()), MaxFiles) << 4)
                        | (qMin(int(OutFiles.size()), MaxFiles) << 6)));
        out.append(char((ExtraInputs & 0x0F) | (ExtraOutputs & 0x0F) << 4));
        for (const QList<TFile> *list : {&InFiles, &OutFiles}) {
            for (qsizetype k = 0; k < list->size() && k < MaxFiles; ++k) {
                const TFile &file = list->at(k);
                const qsizetype count = qMin(file.Vars.size(), qsizetype(MaxVars));
                out.append(char(int(file.Path) | int(count) << 2));
                for (qsizetype j = 0; j < count; ++j) {
                    const qint32 var = file.Vars[j];
                    if (var >= -127 && var <= 127) {
                        out.append(char(qint8(var)));
                    } else {
                        out.append(char(WideNumber));
                        for (int b = 0; b < 4; ++b)
                            out.append(char(quint32(var) >> (8 * b)));
                    }
                }
            }
        }
        const qsizetype inLength = qMin(InBytes.size(), qsizetype(0xFFFF));
        out.append(char(inLength & 0xFF));
        out.append(char(inLength >> 8));
        out.append(InBytes.left(inLength));
        out.append(OutBytes);
        return out;
    }

    // The bytes of an exchange file: the count, then the values.
    static QByteArray FileBytes(qint32 count, const QList<double> &values)
    {
        QByteArray bytes;
        for (int b = 0; b < 4; ++b)
            bytes.append(char(quint32(count) >> (8 * b)));
        for (double value : values) {
            char raw[sizeof value];
            std::memcpy(raw, &value, sizeof value);
            bytes.append(raw, sizeof raw);
        }
        return bytes;
    }

private:
    struct TReader
    {
        const QByteArray &Bytes;
        qsizetype At = 0;

        quint8 Byte() { return At < Bytes.size() ? quint8(Bytes[At++]) : 0; }

        qint32 Number()
        {
            const quint8 first = Byte();
            if (first != WideNumber)
                return qint8(first);
            quint32 value = 0;
            for (int b = 0; b < 4; ++b)
                value |= quint32(Byte()) << (8 * b);
            return qint32(value);
        }

        TFile File()
        {
            const quint8 head = Byte();
            TFile file;
            file.Path = TPath(head & 0x03);
            for (int j = head >> 2; j > 0; --j)
                file.Vars.append(Number());
            return file;
        }

        QByteArray Take(qsizetype count)
        {
            const QByteArray part = Bytes.mid(At, count);
            At += part.size();
            return part;
        }

        QByteArray Rest() { return Take(Bytes.size()); }
    };
};
