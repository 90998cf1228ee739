#include "UpcomingLines.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace exchange::upcoming {

namespace {

using Kind = UpcomingItem::Kind;

constexpr qsizetype kKindWidth = 12; // the text lines' kind column: the longest name

QByteArrayView kindName(Kind kind) {
    switch (kind) {
    case Kind::Birthday:
        return "birthday";
    case Kind::Event:
        return "event";
    case Kind::LoanDue:
        return "loan-due";
    case Kind::LoanOverdue:
        return "loan-overdue";
    }
    return {};
}

// A line written straight into the block's bytes: one resize for the line, instead of an
// append, with its checks and growth, for each of its pieces.
class LineCursor {
public:
    // Room for the line's texts and what the formats add to them: the kind, the separators,
    // "(no name)", " has a birthday", a time and an age.
    static constexpr qsizetype kAddedBytes = 64;

    LineCursor(QByteArray& out, const LineParts& line)
        : m_out(out)
        , m_start(out.size()) {
        out.resize(m_start + line.date.size() + line.contact.size() + line.what.size() +
                   kAddedBytes);
        m_at = out.data() + m_start;
    }
    ~LineCursor() { m_out.truncate(m_at - m_out.constData()); }
    LineCursor(const LineCursor&) = delete;
    LineCursor& operator=(const LineCursor&) = delete;

    LineCursor& put(QByteArrayView text) {
        std::memcpy(m_at, text.data(), size_t(text.size()));
        m_at += text.size();
        return *this;
    }
    LineCursor& put(char c) {
        *m_at++ = c;
        return *this;
    }
    LineCursor& spaces(qsizetype count) {
        std::memset(m_at, ' ', size_t(count));
        m_at += count;
        return *this;
    }
    LineCursor& number(int value) {
        m_at = std::to_chars(m_at, m_at + 12, value).ptr;
        return *this;
    }
    // HH:MM
    LineCursor& time(int msecs) {
        const int minutes = msecs / 60000;
        twoDigits(minutes / 60).put(':');
        return twoDigits(minutes % 60);
    }
    char* end() { return m_at; }

private:
    LineCursor& twoDigits(int value) {
        m_at[0] = char('0' + value / 10);
        m_at[1] = char('0' + value % 10);
        m_at += 2;
        return *this;
    }

    QByteArray& m_out;
    qsizetype m_start;
    char* m_at;
};

void appendTextLine(QByteArray& out, const LineParts& line) {
    LineCursor cursor(out, line);
    const QByteArrayView kind = kindName(line.kind);
    cursor.put(line.date).spaces(2).put(kind).spaces(kKindWidth - kind.size() + 2);
    const QByteArrayView contact = line.contact.isEmpty() ? "(no name)" : line.contact;
    switch (line.kind) {
    case Kind::Birthday:
        cursor.put(contact);
        if (line.age < 0)
            cursor.put(" has a birthday");
        else
            cursor.put(" turns ").number(line.age);
        break;
    case Kind::Event:
        if (line.msecs != kNoTime)
            cursor.time(line.msecs).put(' ');
        cursor.put(line.what).put(" (").put(contact).put(')');
        break;
    case Kind::LoanDue:
    case Kind::LoanOverdue:
        cursor.put(line.what).put(", lent to ").put(contact);
        break;
    }
    cursor.put('\n');
}

// A field without the tabs and line breaks that would split it.
void putTsvField(LineCursor& cursor, QByteArrayView text) {
    char* const start = cursor.end();
    cursor.put(text);
    std::replace_if(
        start, cursor.end(), [](char c) { return c == '\t' || c == '\n'; }, ' ');
}

void appendTsvLine(QByteArray& out, const LineParts& line) {
    LineCursor cursor(out, line);
    cursor.put(line.date).put('\t').put(kindName(line.kind)).put('\t');
    putTsvField(cursor, line.contact);
    cursor.put('\t');
    putTsvField(cursor, line.what);
    cursor.put('\t');
    if (line.msecs != kNoTime)
        cursor.time(line.msecs);
    cursor.put('\t');
    if (line.age >= 0)
        cursor.number(line.age);
    cursor.put('\n');
}

} // namespace

QByteArrayView DayText::of(const QDate& date) {
    if (date == m_date && !m_text.isEmpty())
        return m_text;
    m_date = date;
    char text[16];
    const int size =
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year(), date.month(), date.day());
    m_text = QByteArray(text, size);
    return m_text;
}

LineWriter lineWriter(UpcomingFormat format) {
    return format == UpcomingFormat::Tsv ? appendTsvLine : appendTextLine;
}

} // namespace exchange::upcoming
