#pragma once

#include "ContactRecord.h"
#include "ContactTable.h"
#include "VCardMapping.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <iterator>
#include <optional>
#include <type_traits>
#include <vector>

class QIODevice;
class QSaveFile;

namespace store {
class Connection;
}

namespace exchange {

// The file's contacts as they leave it: each with its UID, the kept UID line taken out of
// `other`.
QList<ContactRecord> contactsForExport(store::Connection& connection);
// The same, handed to visit one at a time in the order of their ids.
void forEachContactForExport(store::Connection& connection,
                             const std::function<void(const ContactRecord&)>& visit);
// The same, read in pieces of their ids on several readers of the file at once
// (store::ParallelScan): begin(pieces) first, then visit(piece, contact) on the readers'
// threads, each piece's contacts in the order of their ids, the pieces in no given order.
void forEachContactForExportInPieces(
    store::Connection& connection, const std::function<void(int pieces)>& begin,
    const std::function<void(int piece, const ContactRecord&)>& visit);
// What map makes of each contact as it leaves the file, in the order of their ids; map runs on
// several threads at once (forEachContactForExportInPieces).
template <typename Map> auto mapContactsForExport(store::Connection& connection, const Map& map) {
    using Result = std::invoke_result_t<Map, const ContactRecord&>;
    std::vector<std::vector<Result>> pieces;
    forEachContactForExportInPieces(
        connection, [&pieces](int count) { pieces.resize(size_t(count)); },
        [&](int piece, const ContactRecord& contact) {
            pieces[size_t(piece)].push_back(map(contact));
        });
    std::vector<Result> all;
    size_t count = 0;
    for (const std::vector<Result>& piece : pieces)
        count += piece.size();
    all.reserve(count);
    for (std::vector<Result>& piece : pieces) {
        std::move(piece.begin(), piece.end(), std::back_inserter(all));
        piece = {};
    }
    return all;
}
// The same for the one contact `id`, when the file still has it.
std::optional<ContactRecord> contactForExport(store::Connection& connection, qint64 id);

QByteArray vcardFile(const QList<ContactRecord>& contacts, VCardVersion version);
// The file's contacts as vCard or CSV (as vcardFile and contactsCsv write them) onto device, each
// written as the forward read hands it over, so that no list of them is held. Returns their
// number.
qsizetype writeVCards(store::Connection& connection, VCardVersion version, QIODevice& device);
qsizetype writeContactsCsv(store::Connection& connection, QIODevice& device);
// One .vcf per contact of the file in folder (made 0700 when missing), named after its UID: the
// layout that vdir-based programs read. A card whose file already holds it is not written
// again; the cards of earlier exports whose contacts are gone are removed, and no other file.
// Each card is written as the forward read hands its contact over. Returns the contacts' number.
qsizetype writeVCardFolder(store::Connection& connection, const QString& folder,
                           VCardVersion version);
QString vcardFileName(const ContactRecord& contact);

QByteArray contactsCsv(const QList<ContactRecord>& contacts);
// The loans with the name of the contact each is lent to beside its client_ID (empty for a
// contact that no longer exists).
QByteArray loansCsv(const QList<LoanRecord>& loans, const QList<ContactRecord>& contacts);
// The file's loans as loansCsv writes them, onto device, each as the forward read hands it over.
// A first pass lists the contacts they name and a pass over the contacts keeps only those names,
// so neither table is held, all in one state of the file. Returns their number.
qsizetype writeLoansCsv(store::Connection& connection, QIODevice& device);
// The file's contacts and loans as calendarFile writes them, onto device, as the forward reads
// hand them over; the loans' contacts named as for writeLoansCsv. Returns the contacts' number.
qsizetype writeCalendar(store::Connection& connection, const QDateTime& stamp, QIODevice& device);
// The same items, one .ics each in folder (made 0700 when missing), as addCalendarItems writes
// them; the items of earlier exports that are gone are removed, and no other file. Returns the
// contacts' number.
qsizetype writeCalendarFolder(store::Connection& connection, const QString& folder,
                              const QDateTime& stamp);

// Opens file for writing, readable by its owner only: also over an existing file of another
// mode, which QSaveFile would take over.
bool openPrivately(QSaveFile& file);
// Writes data to path whole or not at all, readable by its owner only.
void writeFile(const QString& path, const QByteArray& data);

} // namespace exchange
