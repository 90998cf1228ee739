#pragma once

#include <QByteArray>
#include <QString>

namespace store {

// The system's narrow (8-bit) character set: the locale's character set stands for it. Text is
// "narrowed" by converting it to that set as a whole and back; characters the set lacks become
// "?". Under a UTF-8 locale nothing changes.
class NarrowText {
public:
    // Text as it reads after the round trip through the narrow character set.
    static QString narrowed(const QString& text);
    static QByteArray encode(const QString& text);

    // The character set in use (an iconv name such as "UTF-8" or "CP1251").
    static QByteArray codeset();
    // Selects another character set, e.g. a legacy code page in a test; empty = the locale's.
    static void setCodeset(const QByteArray& codeset);
};

} // namespace store
