#include "Exporter.h"

#include "ContactUid.h"
#include "Csv.h"
#include "CsvMapping.h"
#include "DateText.h"

#include "Connection.h"
#include "Error.h"

#include <QDir>
#include <QHash>
#include <QSaveFile>

#include <cstdio>

namespace exchange {

namespace {

bool isFileNameCharacter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
           c == QLatin1Char('_') || c == QLatin1Char('.');
}

// Each card is written beside its file and renamed over it, so that a reader never sees half a
// card; unlike writeFile it does not wait for the disk, which for 100,000 files takes minutes.
void replaceFile(const QDir& dir, const QString& name, const QByteArray& data) {
    const QString path = dir.filePath(name);
    const QString temporary = dir.filePath(QLatin1Char('.') + name + QStringLiteral(".part"));
    QFile file(temporary);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                         file.write(data) == data.size() && file.flush();
    file.close();
    if (!written || std::rename(QFile::encodeName(temporary).constData(),
                                QFile::encodeName(path).constData()) != 0) {
        const QString reason = file.errorString();
        QFile::remove(temporary);
        throw store::Error(QStringLiteral("%1: %2").arg(path, reason));
    }
}

// The contact's UID set and the kept UID line taken out of its notes.
void prepareForExport(ContactRecord* contact, const ContactUids& uids) {
    contact->uid = uids.uidOf(contact->id, contact->other);
    contact->other = withoutKeptUid(contact->other);
}

// Each contact of the file as it leaves it, written through write onto device.
template <typename Write>
qsizetype writeEach(store::Connection& connection, QIODevice& device, Write write) {
    const ContactUids uids(connection.fileSalt());
    qsizetype count = 0;
    forEachContact(connection, [&](ContactRecord& contact) {
        prepareForExport(&contact, uids);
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
    const ContactUids uids(connection.fileSalt());
    QList<ContactRecord> contacts = readContacts(connection);
    for (ContactRecord& contact : contacts) {
        prepareForExport(&contact, uids);
    }
    return contacts;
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
    QString name = contact.uid;
    if (name.startsWith(QLatin1String("urn:uuid:"))) {
        name = name.mid(9);
    }
    for (QChar& c : name) {
        if (!isFileNameCharacter(c)) {
            c = QLatin1Char('_');
        }
    }
    if (name.isEmpty() || name.startsWith(QLatin1Char('.'))) {
        name.prepend(QStringLiteral("contact-%1").arg(contact.id));
    }
    return name + QStringLiteral(".vcf");
}

int writeVCardFolder(const QString& folder, const QList<ContactRecord>& contacts,
                     VCardVersion version) {
    if (!QDir().mkpath(folder)) {
        throw store::Error(QStringLiteral("%1: the folder cannot be made").arg(folder));
    }
    const QDir dir(folder);
    for (const ContactRecord& contact : contacts) {
        replaceFile(dir, vcardFileName(contact), cardText(contact, version));
    }
    return int(contacts.size());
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

void writeFile(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        throw store::Error(QStringLiteral("%1: %2").arg(path, file.errorString()));
    }
}

} // namespace exchange
