#pragma once

#include "ContactRecord.h"
#include "ContactTable.h"
#include "VCardMapping.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class QIODevice;

namespace store {
class Connection;
}

namespace exchange {

// The file's contacts as they leave it: each with its UID, the kept UID line taken out of
// `other`.
QList<ContactRecord> contactsForExport(store::Connection& connection);
// The same for the one contact `id`, when the file still has it.
std::optional<ContactRecord> contactForExport(store::Connection& connection, qint64 id);

QByteArray vcardFile(const QList<ContactRecord>& contacts, VCardVersion version);
// The file's contacts as vCard or CSV (as vcardFile and contactsCsv write them) onto device, each
// written as the forward read hands it over, so that no list of them is held. Returns their
// number.
qsizetype writeVCards(store::Connection& connection, VCardVersion version, QIODevice& device);
qsizetype writeContactsCsv(store::Connection& connection, QIODevice& device);
// One .vcf per contact in folder (made when missing), named after its UID: the layout that
// vdir-based programs read. Returns the number of files written.
int writeVCardFolder(const QString& folder, const QList<ContactRecord>& contacts,
                     VCardVersion version);
QString vcardFileName(const ContactRecord& contact);

QByteArray contactsCsv(const QList<ContactRecord>& contacts);
// The loans with the name of the contact each is lent to beside its client_ID (empty for a
// contact that no longer exists).
QByteArray loansCsv(const QList<LoanRecord>& loans, const QList<ContactRecord>& contacts);

// Writes data to path whole or not at all.
void writeFile(const QString& path, const QByteArray& data);

} // namespace exchange
