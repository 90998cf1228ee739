#include "Importer.h"

#include "ContactTable.h"
#include "ContactUid.h"
#include "Csv.h"
#include "CsvMapping.h"
#include "VCardMapping.h"
#include "VCardReader.h"

#include "Connection.h"
#include "Error.h"
#include "Schema.h"
#include "Statement.h"
#include "Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace exchange {

namespace {

// Read whole into memory; far beyond any address book, and well within what a QByteArray holds.
constexpr qint64 kMaxFileBytes = qint64(1024) * 1024 * 1024;

bool looksLikeVCard(const QString& path, const QByteArray& data) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("vcf") || suffix == QLatin1String("vcard")) {
        return true;
    }
    if (suffix == QLatin1String("csv")) {
        return false;
    }
    const qsizetype bom = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    return data.mid(bom, 64).trimmed().toUpper().startsWith("BEGIN:VCARD");
}

QList<ImportedContact> cardsOf(const QByteArray& data, const QString& source) {
    QList<ImportedContact> contacts;
    readVCards(data, source, [&](const VCard& card) {
        contacts.append({contactFromCard(card), source, QStringLiteral("card"),
                         int(contacts.size() + 1), card.line});
    });
    return contacts;
}

QList<ImportedContact> csvRecordsOf(const QByteArray& data, const QString& source) {
    const QList<CsvRow> rows = readCsv(data, source);
    if (rows.isEmpty()) {
        throw store::Error(QStringLiteral("%1: line 1: the file is empty").arg(source));
    }
    const CsvColumns columns(rows.first().fields);
    if (columns.isLoansList()) {
        throw store::Error(QStringLiteral("%1: line 1: this is a list of loans; only contacts "
                                          "can be imported")
                               .arg(source));
    }
    QList<ImportedContact> contacts;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        contacts.append({columns.contact(rows.at(i).fields), source, QStringLiteral("record"),
                         int(i), rows.at(i).line});
    }
    return contacts;
}

QHash<QString, qint64> uidsOfFile(store::Connection& connection, const ContactUids& uids) {
    const QString table = QString::fromLatin1(store::schema::kContactsTable);
    store::Statement select(connection, QStringLiteral("SELECT id, other FROM %1").arg(table),
                            table);
    QHash<QString, qint64> ids;
    while (select.step()) {
        const qint64 id = select.column(0).toLongLong();
        ids.insert(uids.uidOf(id, select.column(1).toString()), id);
    }
    return ids;
}

class Import {
public:
    Import(store::Connection& connection, const ImportOptions& options)
        : m_connection(connection)
        , m_options(options)
        , m_uids(connection.fileSalt()) {}

    ImportReport run(const QList<ImportedContact>& contacts, const ImportProgress& progress);

private:
    bool refused(const ImportedContact& contact);
    void save(const ImportedContact& contact, ContactWriter* writer);

    store::Connection& m_connection;
    ImportOptions m_options;
    ContactUids m_uids;
    QHash<QString, qint64> m_ids;
    ImportReport m_report;
    qint64 m_dryRunIds = 0;
};

bool Import::refused(const ImportedContact& contact) {
    const QString problem = oversizedText(contact.record);
    if (problem.isEmpty()) {
        return false;
    }
    const QString message = contact.description() + QStringLiteral(": ") + problem;
    if (!m_options.skipInvalid) {
        throw RefusedContact(message + QStringLiteral("; nothing was imported"));
    }
    m_report.skipped.append(message);
    return true;
}

void Import::save(const ImportedContact& contact, ContactWriter* writer) {
    ContactRecord record = contact.record;
    const QString uid = record.uid;
    const qint64 id = uid.isEmpty() ? 0 : m_ids.value(uid);
    // A UID this file does not derive is kept with the contact, to export back unchanged.
    const bool keep = !uid.isEmpty() && (id == 0 || uid != m_uids.derived(id));
    if (keep) {
        record.other = withKeptUid(withoutKeptUid(record.other), uid);
    }
    if (id != 0) {
        record.id = id;
        if (writer) {
            writer->update(record);
        }
        m_report.updated.append(contact.description());
        return;
    }
    const qint64 newId = writer ? writer->insert(record) : --m_dryRunIds;
    if (!uid.isEmpty()) {
        m_ids.insert(uid, newId);
    }
    m_report.added.append(contact.description());
}

ImportReport Import::run(const QList<ImportedContact>& contacts, const ImportProgress& progress) {
    // Deriving the UIDs of the file's contacts costs a hash each, and only a contact that carries
    // a UID is matched by them. They are taken before anything is written, so that no contact
    // this import adds without a UID is matched by its derived one.
    if (std::any_of(contacts.begin(), contacts.end(),
                    [](const ImportedContact& contact) { return !contact.record.uid.isEmpty(); })) {
        m_ids = uidsOfFile(m_connection, m_uids);
    }
    std::unique_ptr<store::Transaction> transaction;
    std::unique_ptr<ContactWriter> writer;
    if (!m_options.dryRun) {
        transaction = std::make_unique<store::Transaction>(m_connection);
        writer = std::make_unique<ContactWriter>(m_connection);
    }
    for (qsizetype i = 0; i < contacts.size(); ++i) {
        if (!refused(contacts.at(i))) {
            save(contacts.at(i), writer.get());
        }
        if (progress) {
            progress(i + 1, contacts.size());
        }
    }
    writer.reset();
    if (transaction) {
        transaction->commit();
    }
    return m_report;
}

} // namespace

QString ImportedContact::description() const {
    const QString name = record.displayName();
    return QStringLiteral("%1: %2 %3 %4 (line %5)")
        .arg(source, kind)
        .arg(number)
        .arg(name.isEmpty() ? QStringLiteral("without a name") : '"' + name + '"')
        .arg(line);
}

QList<ImportedContact> readContactFile(const QString& path) {
    if (QFileInfo(path).isDir()) {
        QList<ImportedContact> contacts;
        const QDir folder(path);
        for (const QString& name :
             folder.entryList({QStringLiteral("*.vcf")}, QDir::Files, QDir::Name)) {
            contacts += readContactFile(folder.filePath(name));
        }
        return contacts;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw store::Error(QStringLiteral("%1: %2").arg(path, file.errorString()));
    }
    if (file.size() > kMaxFileBytes) {
        throw store::Error(QStringLiteral("%1: the file has %2 MB; an import reads files of up to "
                                          "%3 MB (several million contacts)")
                               .arg(path)
                               .arg(file.size() / (1024 * 1024))
                               .arg(kMaxFileBytes / (1024 * 1024)));
    }
    const QByteArray data = file.readAll();
    const QString source = QFileInfo(path).fileName();
    return looksLikeVCard(path, data) ? cardsOf(data, source) : csvRecordsOf(data, source);
}

ImportReport importContacts(store::Connection& connection, const QList<ImportedContact>& contacts,
                            const ImportOptions& options, const ImportProgress& progress) {
    return Import(connection, options).run(contacts, progress);
}

} // namespace exchange
