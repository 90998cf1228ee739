#include "SqlFunctions.h"

#include "DateTime.h"

#include <QString>
#include <QStringDecoder>

#include <memory>
#include <sqlite3.h>

namespace store::sqlfunctions {

namespace {

void datePart(sqlite3_context* context, sqlite3_value* value, int (QDate::*part)() const) {
    const int type = sqlite3_value_numeric_type(value);
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
        sqlite3_result_null(context);
        return;
    }
    const QDate date = datetime::calendarDate(sqlite3_value_double(value));
    if (!date.isValid()) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_int(context, (date.*part)());
}

void dayFunction(sqlite3_context* context, int, sqlite3_value** arguments) {
    datePart(context, arguments[0], &QDate::day);
}

void monthFunction(sqlite3_context* context, int, sqlite3_value** arguments) {
    datePart(context, arguments[0], &QDate::month);
}

bool isAscii(const unsigned char* bytes, int size) {
    for (int i = 0; i < size; ++i) {
        if (bytes[i] & 0x80)
            return false;
    }
    return true;
}

unsigned char lowerAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// The searched-for part, folded once per statement and kept as the argument's auxiliary data.
struct Needle {
    Needle(const unsigned char* bytes, int size)
        : ascii(isAscii(bytes, size))
        , text(QString::fromUtf8(reinterpret_cast<const char*>(bytes), size)) {
        if (!ascii)
            return;
        lowered.resize(size);
        for (int i = 0; i < size; ++i)
            lowered[i] = char(lowerAscii(bytes[i]));
    }

    bool ascii;
    QString text;
    QByteArray lowered;
};

bool containsAscii(const unsigned char* haystack, int size, const QByteArray& needle) {
    const int length = int(needle.size());
    const auto* part = reinterpret_cast<const unsigned char*>(needle.constData());
    for (int start = 0; start + length <= size; ++start) {
        int i = 0;
        while (i < length && lowerAscii(haystack[start + i]) == part[i])
            ++i;
        if (i == length)
            return true;
    }
    return false;
}

bool containsUnicode(const unsigned char* haystack, int size, const QString& needle) {
    // One buffer for all rows: decoding a row allocates nothing once it is large enough.
    thread_local QString buffer;
    thread_local QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    if (buffer.size() < size)
        buffer.resize(size);
    QChar* begin = buffer.data();
    const QChar* end = decoder.appendToBuffer(
        begin, QByteArrayView(reinterpret_cast<const char*>(haystack), size));
    return QStringView(begin, end - begin).contains(needle, Qt::CaseInsensitive);
}

void containsCiFunction(sqlite3_context* context, int, sqlite3_value** arguments) {
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL ||
        sqlite3_value_type(arguments[1]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    std::unique_ptr<Needle> made;
    auto* needle = static_cast<Needle*>(sqlite3_get_auxdata(context, 1));
    if (!needle) {
        made = std::make_unique<Needle>(sqlite3_value_text(arguments[1]),
                                        sqlite3_value_bytes(arguments[1]));
        needle = made.get();
    }
    const unsigned char* text = sqlite3_value_text(arguments[0]);
    const int size = sqlite3_value_bytes(arguments[0]);
    const bool found = (needle->ascii && isAscii(text, size))
                           ? containsAscii(text, size, needle->lowered)
                           : containsUnicode(text, size, needle->text);
    sqlite3_result_int(context, found ? 1 : 0);
    // The engine may free the needle inside this call, so it is handed over last.
    if (made)
        sqlite3_set_auxdata(context, 1, made.release(),
                            [](void* p) { delete static_cast<Needle*>(p); });
}

} // namespace

int registerAll(sqlite3* db) {
    constexpr int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    int rc = sqlite3_create_function_v2(db, "day", 1, flags, nullptr, dayFunction, nullptr, nullptr,
                                        nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "month", 1, flags, nullptr, monthFunction, nullptr,
                                        nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "contains_ci", 2, flags, nullptr, containsCiFunction,
                                        nullptr, nullptr, nullptr);
    return rc;
}

} // namespace store::sqlfunctions
