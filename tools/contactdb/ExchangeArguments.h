#pragma once

#include <QStringList>

namespace contactdb {

// The options of import, export and upcoming.
struct ExchangeOptions {
    QStringList files;        // import FILE...
    bool skipInvalid = false; // import --skip-invalid
    bool dryRun = false;      // import and sync --dry-run
    bool verbose = false;     // import --verbose: every contact by name, not the first few
    QString format;           // export --format vcard|csv|ics; upcoming --format text|tsv
    QString output;           // export --output FILE|DIR; empty: standard output
    bool vcard3 = false;      // export --vcard-version 3.0
    bool loans = false;       // export --format csv --loans
    int days = 14;            // upcoming --days N
};

// Each throws UsageError.
ExchangeOptions parseImport(const QStringList& options);
ExchangeOptions parseExport(const QStringList& options);
ExchangeOptions parseUpcoming(const QStringList& options);
// sync [--dry-run] [--verbose] DIR: the folder is files' only entry.
ExchangeOptions parseSync(const QStringList& options);

} // namespace contactdb
