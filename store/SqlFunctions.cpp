#include "SqlFunctions.h"

#include "DateTime.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>
#include <sqlite3.h>

namespace store::sqlfunctions {

namespace {

void datePart(sqlite3_context* context, sqlite3_value* value, int (QDate::*part)() const) {
    const int type = sqlite3_value_numeric_type(value);
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
        sqlite3_result_null(context);
        return;
    }
    // A date-time value that is not set has no day or month.
    const QDate date = datetime::dateIfSet(sqlite3_value_double(value));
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

// One character decoded from UTF-8; a malformed byte reads as U+FFFD and is skipped alone.
char32_t decode(const unsigned char* bytes, int size, int* length) {
    const unsigned char lead = bytes[0];
    if (lead < 0x80) {
        *length = 1;
        return lead;
    }
    const int count = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (count == 0 || count > size) {
        *length = 1;
        return 0xFFFD;
    }
    char32_t c = lead & (0x7F >> count);
    for (int i = 1; i < count; ++i) {
        if ((bytes[i] & 0xC0) != 0x80) {
            *length = 1;
            return 0xFFFD;
        }
        c = (c << 6) | (bytes[i] & 0x3F);
    }
    *length = count;
    return c;
}

// The folding of the first plane, where nearly every text lives, looked up once instead of at
// every character. No character of it folds to one outside it.
const std::vector<char16_t>& basicPlaneFolding() {
    static const std::vector<char16_t> table = [] {
        std::vector<char16_t> folding(0x10000);
        for (char32_t c = 0; c < 0x10000; ++c)
            folding[c] = char16_t(QChar::toCaseFolded(c));
        return folding;
    }();
    return table;
}

char32_t folded(char32_t c) {
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
    return c < 0x10000 ? basicPlaneFolding()[c] : QChar::toCaseFolded(c);
}

char* writeUtf8(char* out, char32_t c) {
    if (c < 0x80) {
        *out++ = char(c);
    } else if (c < 0x800) {
        *out++ = char(0xC0 | (c >> 6));
        *out++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = char(0xE0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    } else {
        *out++ = char(0xF0 | (c >> 18));
        *out++ = char(0x80 | ((c >> 12) & 0x3F));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    }
    return out;
}

// Whether a character decoded from `length` bytes was in valid, shortest-form UTF-8.
bool isShortestForm(char32_t c, int length) {
    switch (length) {
    case 2:
        return c >= 0x80;
    case 3:
        return c >= 0x800 && (c < 0xD800 || c > 0xDFFF);
    case 4:
        return c >= 0x10000 && c <= 0x10FFFF;
    default:
        return false; // a byte read alone as U+FFFD
    }
}

// Every character that case folding changes, by what it folds to; built once, since a search
// prepares a needle per call site and keystroke.
const std::unordered_multimap<char32_t, char32_t>& unfoldings() {
    static const auto inverse = [] {
        std::unordered_multimap<char32_t, char32_t> table;
        // Case folding maps within the first two planes only.
        for (char32_t c = 0; c < 0x20000; ++c)
            if ((c < 0xD800 || c > 0xDFFF) && folded(c) != c)
                table.emplace(folded(c), c);
        return table;
    }();
    return inverse;
}

} // namespace

// The searched-for part, prepared once per statement and kept as the argument's auxiliary data:
// its case-folded characters, and the UTF-8 forms of every character that folds to its first
// one. A text is searched for the last bytes of those forms (the byte that tells characters of
// one alphabet apart), and only there compared in full.
struct Needle {
    Needle(const unsigned char* bytes, int size) {
        for (int i = 0, length = 0; i < size; i += length)
            characters.push_back(folded(decode(bytes + i, size - i, &length)));
        if (characters.empty())
            return;
        const char32_t first = characters.front();
        if (folded(first) == first)
            addFirstForm(first);
        const auto [begin, end] = unfoldings().equal_range(first);
        for (auto it = begin; it != end; ++it)
            addFirstForm(it->second);
    }

    void addFirstForm(char32_t c) {
        const QByteArray form = QString::fromUcs4(&c, 1).toUtf8();
        const uchar last = uchar(form.back());
        if (!isLastByte[last])
            lastBytes.push_back(last);
        isLastByte[last] = true;
        firstForms.push_back(form);
    }

    static constexpr size_t kMaxSearchedBytes = 4;

    std::vector<char32_t> characters;
    std::vector<QByteArray> firstForms;
    std::vector<uchar> lastBytes;
    bool isLastByte[256] = {};
};

namespace {

bool matchesRest(const unsigned char* text, int size, int at, const Needle& needle) {
    for (size_t k = 1; k < needle.characters.size(); ++k) {
        if (at >= size)
            return false;
        int length = 0;
        if (folded(decode(text + at, size - at, &length)) != needle.characters[k])
            return false;
        at += length;
    }
    return true;
}

// A form of the first character ending at byte `end`, followed by the rest of the needle.
bool matchesEndingAt(const unsigned char* text, int size, int end, const Needle& needle) {
    for (const QByteArray& form : needle.firstForms) {
        const int start = end + 1 - int(form.size());
        if (start >= 0 && std::memcmp(text + start, form.constData(), size_t(form.size())) == 0 &&
            matchesRest(text, size, end + 1, needle))
            return true;
    }
    return false;
}

int find(const unsigned char* text, int size, int from, uchar byte) {
    const void* found = std::memchr(text + from, byte, size_t(size - from));
    return found ? int(static_cast<const unsigned char*>(found) - text) : size;
}

// Visits the places where any of the few last bytes occurs, in order, a memchr per byte.
bool containsBySearch(const unsigned char* text, int size, const Needle& needle) {
    const size_t count = needle.lastBytes.size();
    std::array<int, Needle::kMaxSearchedBytes> next{};
    for (size_t j = 0; j < count; ++j)
        next[j] = find(text, size, 0, needle.lastBytes[j]);
    for (;;) {
        const int at = *std::min_element(next.begin(), next.begin() + count);
        if (at >= size)
            return false;
        if (matchesEndingAt(text, size, at, needle))
            return true;
        for (size_t j = 0; j < count; ++j)
            if (next[j] == at)
                next[j] = find(text, size, at + 1, needle.lastBytes[j]);
    }
}

bool contains(const unsigned char* text, int size, const Needle& needle) {
    if (needle.characters.empty())
        return true;
    if (size < int(needle.characters.size()))
        return false;
    if (needle.lastBytes.size() <= Needle::kMaxSearchedBytes)
        return containsBySearch(text, size, needle);
    for (int i = 0; i < size; ++i)
        if (needle.isLastByte[text[i]] && matchesEndingAt(text, size, i, needle))
            return true;
    return false;
}

// The needle prepared for the argument at `index`, or made here for the caller to hand over with
// keepNeedle once it has been used.
const Needle& needleOf(sqlite3_context* context, sqlite3_value** arguments, int index,
                       std::unique_ptr<Needle>& made) {
    if (const auto* kept = static_cast<const Needle*>(sqlite3_get_auxdata(context, index)))
        return *kept;
    made = std::make_unique<Needle>(sqlite3_value_text(arguments[index]),
                                    sqlite3_value_bytes(arguments[index]));
    return *made;
}

// The engine may free the needle inside this call, so it is handed over after the result is set.
void keepNeedle(sqlite3_context* context, int index, std::unique_ptr<Needle> made) {
    if (made)
        sqlite3_set_auxdata(
            context, index, made.release(), [](void* p) { delete static_cast<Needle*>(p); });
}

bool valueContains(sqlite3_value* value, const Needle& needle) {
    return sqlite3_value_type(value) != SQLITE_NULL &&
           contains(sqlite3_value_text(value), sqlite3_value_bytes(value), needle);
}

void containsCiFunction(sqlite3_context* context, int, sqlite3_value** arguments) {
    if (sqlite3_value_type(arguments[1]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    std::unique_ptr<Needle> made;
    const Needle& needle = needleOf(context, arguments, 1, made);
    sqlite3_result_int(context, valueContains(arguments[0], needle) ? 1 : 0);
    keepNeedle(context, 1, std::move(made));
}

// One call for all the searched columns: the engine's cost per function call is much of a scan's.
void containsCiAnyFunction(sqlite3_context* context, int count, sqlite3_value** arguments) {
    if (count < 2) {
        sqlite3_result_error(context, "contains_ci_any needs a part and at least one text", -1);
        return;
    }
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    std::unique_ptr<Needle> made;
    const Needle& needle = needleOf(context, arguments, 0, made);
    const bool found = std::any_of(arguments + 1, arguments + count, [&](sqlite3_value* value) {
        return valueContains(value, needle);
    });
    sqlite3_result_int(context, found ? 1 : 0);
    keepNeedle(context, 0, std::move(made));
}

} // namespace

bool appendCaseFolded(QByteArray& out, const char* bytes, int size) {
    const auto* text = reinterpret_cast<const unsigned char*>(bytes);
    const qsizetype start = out.size();
    // A byte read as U+FFFD becomes three; every other character at most doubles.
    out.resize(start + 3 * qsizetype(size));
    char* const begin = out.data() + start;
    char* end = begin;
    bool canonical = true;
    for (int i = 0, length = 0; i < size; i += length) {
        if (text[i] < 0x80) {
            length = 1;
            *end++ = char(folded(text[i]));
            continue;
        }
        const char32_t c = decode(text + i, size - i, &length);
        canonical = canonical && isShortestForm(c, length);
        end = writeUtf8(end, folded(c));
    }
    out.resize(start + (end - begin));
    return canonical;
}

CaseInsensitivePart::CaseInsensitivePart(const QByteArray& part)
    : m_needle(std::make_unique<const Needle>(
          reinterpret_cast<const unsigned char*>(part.constData()), int(part.size()))) {
}

CaseInsensitivePart::~CaseInsensitivePart() = default;

bool CaseInsensitivePart::foundIn(const QByteArray& text) const {
    return contains(reinterpret_cast<const unsigned char*>(text.constData()), int(text.size()),
                    *m_needle);
}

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
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "contains_ci_any", -1, flags, nullptr,
                                        containsCiAnyFunction, nullptr, nullptr, nullptr);
    return rc;
}

} // namespace store::sqlfunctions
