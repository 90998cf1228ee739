#pragma once

struct sqlite3;

// The SQL functions every connection offers its queries: day(x) and month(x) of a date-time value
// (null for null or non-numeric) and contains_ci(text, part), a literal case-insensitive
// substring test for every alphabet (0 for a null text), and contains_ci_any(part, text, ...),
// whether any of the texts contains the part so.
namespace store::sqlfunctions {

// Returns the engine's result code.
int registerAll(sqlite3* db);

} // namespace store::sqlfunctions
