#pragma once

#include <QString>

namespace contactdb {

// Text to standard output or standard error in the locale's encoding; adds no newline.
void printOut(const QString& text);
void printErr(const QString& text);
// Bytes to standard output as they are: an export's file.
void writeOut(const QByteArray& bytes);

} // namespace contactdb
