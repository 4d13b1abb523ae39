#pragma once

#include <QString>

#include <vector>

// The station's exchange file seen from the other side: a 4-byte count, then
// one little-endian double per variable. Values are read from byte 4 on
// whatever the count says, and writing never shortens the file.
namespace ExchangeFile {

// Reads up to `values.size()` values; those past the end of the file keep
// what they held. False when the file cannot be opened.
bool Read(const QString &path, std::vector<double> &values);
// Writes the count and the values from byte 0, making the file if need be.
bool Write(const QString &path, const std::vector<double> &values);

} // namespace ExchangeFile
