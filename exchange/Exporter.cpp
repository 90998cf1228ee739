#include "Exporter.h"

#include "ContactUid.h"
#include "Csv.h"
#include "CsvMapping.h"
#include "DateText.h"
#include "SyncedCard.h"

#include "Connection.h"
#include "Error.h"

#include <QHash>
#include <QSaveFile>

namespace exchange {

namespace {

// The contact's UID set and the kept UID line taken out of its notes.
void prepareForExport(ContactRecord* contact, const ContactUids& uids) {
    contact->uid = uids.uidOf(contact->id, contact->other);
    contact->other = withoutKeptUid(contact->other);
}

// Each contact of the file as it leaves it, written through write onto device.
template <typename Write>
qsizetype writeEach(store::Connection& connection, QIODevice& device, Write write) {
    qsizetype count = 0;
    forEachContactForExport(connection, [&](const ContactRecord& contact) {
        const QByteArray bytes = write(contact);
        if (device.write(bytes) != bytes.size()) {
            throw store::Error(device.errorString());
        }
        ++count;
    });
    return count;
}

} // namespace

qsizetype writeVCards(store::Connection& connection, VCardVersion version, QIODevice& device) {
    return writeEach(connection, device, [version](const ContactRecord& contact) {
        return cardText(contact, version);
    });
}

qsizetype writeContactsCsv(store::Connection& connection, QIODevice& device) {
    const QByteArray header = csvLine(contactsCsvHeader());
    if (device.write(header) != header.size()) {
        throw store::Error(device.errorString());
    }
    return writeEach(connection, device,
                     [](const ContactRecord& contact) { return csvLine(contactsCsvRow(contact)); });
}

QList<ContactRecord> contactsForExport(store::Connection& connection) {
    QList<ContactRecord> contacts;
    forEachContactForExport(
        connection, [&contacts](const ContactRecord& contact) { contacts.append(contact); });
    return contacts;
}

void forEachContactForExport(store::Connection& connection,
                             const std::function<void(const ContactRecord&)>& visit) {
    const ContactUids uids(connection.fileSalt());
    forEachContact(connection, [&uids, &visit](ContactRecord& contact) {
        prepareForExport(&contact, uids);
        visit(contact);
    });
}

std::optional<ContactRecord> contactForExport(store::Connection& connection, qint64 id) {
    std::optional<ContactRecord> contact = readContact(connection, id);
    if (contact) {
        prepareForExport(&*contact, ContactUids(connection.fileSalt()));
    }
    return contact;
}

QByteArray vcardFile(const QList<ContactRecord>& contacts, VCardVersion version) {
    QByteArray data;
    data.reserve(contacts.size() * 400);
    for (const ContactRecord& contact : contacts) {
        data.append(cardText(contact, version));
    }
    return data;
}

QString vcardFileName(const ContactRecord& contact) {
    return vdirFileName(contact.uid, QStringLiteral("contact-%1").arg(contact.id),
                        QStringLiteral(".vcf"));
}

VdirWriteReport writeVCardFolder(const QString& folder, const QList<ContactRecord>& contacts,
                                 VCardVersion version) {
    VdirWriter writer(folder);
    for (const ContactRecord& contact : contacts) {
        const QByteArray card = cardText(contact, version);
        writer.add(
            {contact.uid, vcardFileName(contact), card, contentHash(card), contactHash(contact)});
    }
    return writer.finish();
}

QByteArray contactsCsv(const QList<ContactRecord>& contacts) {
    QByteArray data = csvLine(contactsCsvHeader());
    for (const ContactRecord& contact : contacts) {
        data.append(csvLine(contactsCsvRow(contact)));
    }
    return data;
}

QByteArray loansCsv(const QList<LoanRecord>& loans, const QList<ContactRecord>& contacts) {
    const QHash<qint64, QString> names = contactNames(contacts);
    QByteArray data = csvLine({QStringLiteral("zaemi_ID"), QStringLiteral("what"),
                               QStringLiteral("date_zaem"), QStringLiteral("date_back"),
                               QStringLiteral("client_ID"), QStringLiteral("client_name")});
    for (const LoanRecord& loan : loans) {
        data.append(csvLine({QString::number(loan.id), loan.what, csvDateField(loan.lent),
                             csvDateField(loan.dueBack), QString::number(loan.clientId),
                             names.value(loan.clientId)}));
    }
    return data;
}

bool openPrivately(QSaveFile& file) {
    return file.open(QIODevice::WriteOnly) &&
           file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void writeFile(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    if (!openPrivately(file) || file.write(data) != data.size() || !file.commit()) {
        throw store::Error(QStringLiteral("%1: %2").arg(path, file.errorString()));
    }
}

} // namespace exchange
