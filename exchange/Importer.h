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
// The same, handing each contact over as it is read: a vCard file is read card by card.
using ContactHandler = std::function<void(const ImportedContact&)>;
void readContactFile(const QString& path, const ContactHandler& onContact);

struct ImportOptions {
    bool skipInvalid = false; // import the valid contacts and list the others
    bool dryRun = false;      // check and match, but write nothing
    qsizetype listed = -1;    // how many of each kind the report lists by name; -1 for all
};

// What an import did: how many of each kind, and the first ImportOptions::listed of each.
struct ImportReport {
    QStringList added;   // descriptions of the contacts that are new
    QStringList updated; // ... that replaced a contact with their UID
    QStringList skipped; // the refusals --skip-invalid left out
    qsizetype addedCount = 0;
    qsizetype updatedCount = 0;
    qsizetype skippedCount = 0;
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
// The same for the contacts of files (and folders of .vcf files), each written as it is read:
// a damaged file fails the import at its line, and nothing is written. The progress's total is
// estimated from the bytes read until the last contact.
ImportReport importFiles(store::Connection& connection, const QStringList& paths,
                         const ImportOptions& options, const ImportProgress& progress = {});

} // namespace exchange
