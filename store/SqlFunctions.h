#pragma once

#include <QByteArray>

#include <memory>

struct sqlite3;

// The SQL functions every connection offers its queries: day(x) and month(x) of a date-time value
// (null for null or non-numeric) and contains_ci(text, part), a literal case-insensitive
// substring test for every alphabet (0 for a null text), and contains_ci_any(part, text, ...),
// whether any of the texts contains the part so.
namespace store::sqlfunctions {

// Returns the engine's result code.
int registerAll(sqlite3* db);

// Appends a text as contains_ci compares it: every character case-folded, in UTF-8, so that
// contains_ci on a text is a plain search in it for the folded part. That holds for a text in
// valid, shortest-form UTF-8 only: returns whether the text was, and for any other text only
// CaseInsensitivePart gives contains_ci's answer.
bool appendCaseFolded(QByteArray& out, const char* bytes, int size);

struct Needle;

// contains_ci(text, part) for texts that are not null, the part prepared once for all of them.
class CaseInsensitivePart {
public:
    explicit CaseInsensitivePart(const QByteArray& part);
    ~CaseInsensitivePart();

    bool foundIn(const QByteArray& text) const;

private:
    std::unique_ptr<const Needle> m_needle;
};

} // namespace store::sqlfunctions
