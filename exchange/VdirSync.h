#pragma once

#include <QString>
#include <QStringList>

namespace store {
class Connection;
}

namespace exchange {

struct SyncCounts {
    int added = 0;
    int changed = 0;
    int deleted = 0;
};

struct SyncReport {
    QStringList lines;      // what was done, one line per contact, the first `listed`
    qsizetype unlisted = 0; // the lines left out of them
    SyncCounts toFolder;
    SyncCounts toFile;
    int conflicts = 0;
    int kept = 0;
};

// Two-way sync between the file and a vdir (one .vcf per contact, as vdirsyncer keeps it in
// step with a CardDAV server). The folder's state (VdirEntry) says what both sides held when
// they last agreed, so each side's additions, changes and deletions since go to the other:
// - a contact changed in the file is written over its card, keeping the card's properties that
//   have no column (syncedCard); a card changed in the folder replaces the contact's columns;
// - a deletion on one side deletes on the other only when the other did not change since; a
//   contact with loans is never deleted: it is kept and its card written again;
// - a contact changed on both sides is a conflict: the file's version wins, and the folder's
//   values that differ are added to the contact's notes, so neither version is lost.
// The file's side is one transaction, from reading the file to writing it. The plan is written to
// the folder's journal before anything changes, so a run that was killed is finished by the next
// one, with nothing lost or twice. With dryRun the report says what would be done and nothing
// changes. Neither side is held whole: a sync holds some 70 bytes for each entry of the
// folder's state, and more only for what changed. listed: how many lines the report keeps (-1:
// all).
SyncReport syncVdir(store::Connection& connection, const QString& folder, bool dryRun,
                    qsizetype listed = -1);

} // namespace exchange
