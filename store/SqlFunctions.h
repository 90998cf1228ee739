#pragma once

#include <QByteArray>
#include <QSet>

#include <memory>

struct sqlite3;

// The SQL functions every connection offers its queries: day(x) and month(x) of a date-time value
// (null for null or non-numeric) and contains_ci(text, part), a literal case-insensitive
// substring test for every alphabet (0 for a null text), and contains_ci_any(part, text, ...),
// whether any of the texts contains the part so, and in_id_set(x), whether x is in the set idSet
// points to (false for null or when no set is given).
namespace store::sqlfunctions {

// Returns the engine's result code.
// idSet must outlive the connection's statements; the set it holds may be replaced any time.
int registerAll(sqlite3* db, std::shared_ptr<const QSet<qint64>>* idSet);

// Appends a text as contains_ci compares it: every character case-folded, in UTF-8, so that
// contains_ci on a text is a plain search in it for the folded part. That holds for a text in
// valid, shortest-form UTF-8 only: returns whether the text was, and for any other text only
// containsCi gives contains_ci's answer.
bool appendCaseFolded(QByteArray& out, const char* bytes, int size);
// contains_ci(text, part) for a text that is not null.
bool containsCi(const QByteArray& text, const QByteArray& part);

} // namespace store::sqlfunctions
