/*
 * Moves doubles between a vector and a file as 64-bit patterns in little-endian order, whatever
 * the machine's own; the vector's size sets how many.
 */
#include "ExchangeFile.h"

#include <QFile>
#include <QtEndian>

#include <cstring>

namespace ExchangeFile {

bool Read(const QString &path, std::vector<double> &values)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(4))
        return false;
    const QByteArray bytes = file.read(qint64(values.size()) * 8);
    // Whole values only: 20 bytes give two, and the last 4 are dropped.
    for (qsizetype i = 0; (i + 1) * 8 <= bytes.size(); ++i) {
        const quint64 bits = qFromLittleEndian<quint64>(bytes.constData() + i * 8);
        std::memcpy(&values[size_t(i)], &bits, sizeof bits);
    }
    return true;
}

bool Write(const QString &path, const std::vector<double> &values)
{
    // Five values make 44 bytes, sent in one write.
    QByteArray bytes(4 + qsizetype(values.size()) * 8, Qt::Uninitialized);
    qToLittleEndian<qint32>(qint32(values.size()), bytes.data());
    for (size_t i = 0; i < values.size(); ++i) {
        quint64 bits;
        std::memcpy(&bits, &values[i], sizeof bits);
        qToLittleEndian<quint64>(bits, bytes.data() + 4 + i * 8);
    }
    // Opened for reading too, so that an existing file is not emptied.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    // Flushing here lets a late write error reach the result.
    return file.write(bytes) == bytes.size() && file.flush();
}

} // namespace ExchangeFile
