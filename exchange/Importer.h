#pragma once

#include "ContactRecord.h"

#include "Error.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace store {
class Connection;
}

namespace exchange {

// A contact read from a file, with where it came from for the messages.
struct ImportedContact {
    ContactRecord record;
    QString source; // the file's name
    QString kind;   // "card" or "record"
    int number = 0; // 1-based, within its file
    int line = 0;

    // "in.vcf: card 3 "Ana Petrova" (line 12)"
    QString description() const;
};

// Reads a vCard (.vcf, .vcard, or text that begins with BEGIN:VCARD) or a CSV file (anything
// else); a folder gives the cards of its .vcf files, as vdir-based programs keep them. Fails with
// store::Error naming the file and the line when it is not well formed.
QList<ImportedContact> readContactFile(const QString& path);

struct ImportOptions {
    bool skipInvalid = false; // import the valid contacts and list the others
    bool dryRun = false;      // check and match, but write nothing
};

struct ImportReport {
    QStringList added;   // descriptions of the contacts that are new
    QStringList updated; // ... that replaced a contact with their UID
    QStringList skipped; // the refusals --skip-invalid left out
};

// The refusal of a contact whose text is longer than its column.
class RefusedContact : public store::Error {
public:
    using store::Error::Error;
};

using ImportProgress = std::function<void(qsizetype done, qsizetype total)>;

// Imports contacts in one transaction: a contact whose UID names a contact of the file
// updates it, the others are added. A contact with a text longer than its column is refused:
// unless skipInvalid, the whole import fails with RefusedContact naming the contact and the
// column, and the file stays as it was.
ImportReport importContacts(store::Connection& connection, const QList<ImportedContact>& contacts,
                            const ImportOptions& options, const ImportProgress& progress = {});

} // namespace exchange
