#include "Importer.h"

#include "ContactTable.h"
#include "ContactUid.h"
#include "Csv.h"
#include "CsvMapping.h"
#include "Pipeline.h"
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
#include <QCryptographicHash>
#include <QHash>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace exchange {

namespace {

// Several million contacts: a bigger file is no address book.
constexpr qint64 kMaxFileBytes = qint64(1024) * 1024 * 1024;
// Enough of a file's start to tell a vCard file from a CSV one.
constexpr qint64 kSniffBytes = 67;

bool looksLikeVCard(const QString& path, const QByteArray& data) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("vcf") || suffix == QLatin1String("vcard"))
        return true;
    if (suffix == QLatin1String("csv"))
        return false;
    const qsizetype bom = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    return data.mid(bom, 64).trimmed().toUpper().startsWith("BEGIN:VCARD");
}

// A contact handler that also learns how many bytes of the file were read up to the contact.
using ReadingHandler = std::function<void(const ImportedContact& contact, qint64 bytesRead)>;

void cardsOf(QIODevice& file, const QString& source, const ReadingHandler& onContact) {
    int number = 0;
    readVCards(file, source, [&](const VCard& card) {
        onContact({contactFromCard(card), source, QStringLiteral("card"), ++number, card.line},
                  file.pos());
    });
}

// Two readings of the rows: the first learns the header and the order in which the file writes
// its slash dates, and refuses a file that is no contacts list before any contact is handed
// over; the second hands the contacts over.
void csvRecordsOf(QIODevice& file, const QString& source, const ReadingHandler& onContact) {
    const CsvFile csv(file, source);
    std::optional<CsvColumns> columns;
    csv.readRows([&columns](const CsvRow& row) {
        if (columns)
            columns->learnDates(row.fields);
        else
            columns.emplace(row.fields);
    });
    if (!columns)
        throw store::Error(QStringLiteral("%1: line 1: the file is empty").arg(source));
    if (columns->isLoansList()) {
        throw store::Error(QStringLiteral("%1: line 1: this is a list of loans; only contacts "
                                          "can be imported")
                               .arg(source));
    }
    if (!columns->namesKnownColumns()) {
        throw store::Error(QStringLiteral("%1: line 1: the first line names no column this "
                                          "program knows, such as Name, First Name, Last Name, "
                                          "Phone or Birthday: a CSV file must begin with a header "
                                          "row that names its columns")
                               .arg(source));
    }
    int number = -1; // the header is row 0
    csv.readRows([&](const CsvRow& row) {
        if (++number > 0)
            onContact(
                {columns->contact(row.fields), source, QStringLiteral("record"), number, row.line},
                file.pos());
    });
}

// A UID by a digest of its text: a million of them in a few tens of megabytes, and two
// different UIDs share one with a chance far below any disk's failure.
struct UidKey {
    quint64 high = 0;
    quint64 low = 0;

    explicit UidKey(const QString& uid) {
        const QByteArray digest =
            QCryptographicHash::hash(uid.toUtf8(), QCryptographicHash::Blake2s_128);
        std::memcpy(&high, digest.constData(), sizeof high);
        std::memcpy(&low, digest.constData() + sizeof high, sizeof low);
    }
    bool operator==(const UidKey&) const = default;
};

size_t qHash(const UidKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.high, key.low);
}

// The contacts the file held before this import began, by the keys of their UIDs.
QHash<UidKey, qint64> uidsOfFile(store::Connection& connection, const ContactUids& uids,
                                 qint64 lastId) {
    const QString table = QString::fromLatin1(store::schema::kContactsTable);
    store::Statement select(
        connection,
        store::schema::selectSql(table, {QStringLiteral("id"), QStringLiteral("other")},
                                 QStringLiteral("WHERE id <= ?")),
        table);
    select.bind(1, lastId);
    QHash<UidKey, qint64> ids;
    while (select.step()) {
        const qint64 id = select.column(0).toLongLong();
        ids.insert(UidKey(uids.uidOf(id, select.column(1).toString())), id);
    }
    return ids;
}

qint64 lastContactId(store::Connection& connection) {
    const QString table = QString::fromLatin1(store::schema::kContactsTable);
    store::Statement select(connection,
                            store::schema::selectSql(table, {QStringLiteral("max(id)")}), table);
    return select.step() ? select.column(0).toLongLong() : 0;
}

// One import in one transaction: contacts are written as they are handed in, and a refusal or a
// damaged file ends it before the commit, so that nothing is written.
class Import {
public:
    Import(store::Connection& connection, const ImportOptions& options)
        : m_connection(connection)
        , m_options(options)
        , m_uids(connection.fileSalt())
        , m_lastId(lastContactId(connection)) {
        if (!m_options.dryRun) {
            m_transaction = std::make_unique<store::Transaction>(m_connection);
            m_writer = std::make_unique<ContactWriter>(m_connection);
        }
    }

    void add(const ImportedContact& contact) {
        if (!refused(contact))
            save(contact);
    }
    ImportReport finish();

private:
    bool refused(const ImportedContact& contact);
    void save(const ImportedContact& contact);
    qint64 idOfUid(const QString& uid);
    void list(QStringList* lines, qsizetype* count, const ImportedContact& contact,
              const QString& problem = {}) const;

    store::Connection& m_connection;
    ImportOptions m_options;
    ContactUids m_uids;
    qint64 m_lastId;
    std::optional<QHash<UidKey, qint64>> m_ids;
    std::unique_ptr<store::Transaction> m_transaction;
    std::unique_ptr<ContactWriter> m_writer;
    ImportReport m_report;
    qint64 m_dryRunIds = 0;
};

// Counts the contact, and describes it only while the report still lists its kind: a sentence
// for each of a million contacts would cost more than reading them.
void Import::list(QStringList* lines, qsizetype* count, const ImportedContact& contact,
                  const QString& problem) const {
    ++*count;
    if (m_options.listed >= 0 && lines->size() >= m_options.listed)
        return;
    const QString description = contact.description();
    lines->append(problem.isEmpty() ? description : description + QStringLiteral(": ") + problem);
}

bool Import::refused(const ImportedContact& contact) {
    const QString problem = oversizedText(contact.record);
    if (problem.isEmpty())
        return false;
    if (!m_options.skipInvalid) {
        throw RefusedContact(contact.description() + QStringLiteral(": ") + problem +
                             QStringLiteral("; nothing was imported"));
    }
    list(&m_report.skipped, &m_report.skippedCount, contact, problem);
    return true;
}

// The contact a UID names. Deriving the UIDs of the file's contacts costs a hash each, and only a
// contact that carries a UID is matched by them, so they are derived at the first such contact,
// from the contacts the file held before this import: no contact this import added without a
// UID is matched by its derived one.
qint64 Import::idOfUid(const QString& uid) {
    if (!m_ids)
        m_ids = uidsOfFile(m_connection, m_uids, m_lastId);
    return m_ids->value(UidKey(uid));
}

void Import::save(const ImportedContact& contact) {
    ContactRecord record = contact.record;
    const QString uid = record.uid;
    const qint64 id = uid.isEmpty() ? 0 : idOfUid(uid);
    // A UID this file does not derive is kept with the contact, to export back unchanged.
    const bool keep = !uid.isEmpty() && (id == 0 || uid != m_uids.derived(id));
    if (keep)
        record.other = withKeptUid(withoutKeptUid(record.other), uid);
    if (id != 0) {
        record.id = id;
        if (m_writer && !m_writer->update(record)) {
            throw store::Error(QStringLiteral("%1: the contact its UID names is no longer in the "
                                              "file, so it was not updated; nothing was imported")
                                   .arg(contact.description()));
        }
        list(&m_report.updated, &m_report.updatedCount, contact);
        return;
    }
    const qint64 newId = m_writer ? m_writer->insert(record) : --m_dryRunIds;
    if (!uid.isEmpty())
        m_ids->insert(UidKey(uid), newId);
    list(&m_report.added, &m_report.addedCount, contact);
}

ImportReport Import::finish() {
    m_writer.reset();
    if (m_transaction)
        m_transaction->commit();
    return m_report;
}

// The files a path names: itself, or a folder's .vcf files.
QStringList contactFiles(const QString& path) {
    if (!QFileInfo(path).isDir())
        return {path};
    const QDir folder(path);
    QStringList files;
    for (const QString& name : folder.entryList({QStringLiteral("*.vcf")}, QDir::Files, QDir::Name))
        files.append(folder.filePath(name));
    return files;
}

void readOneFile(const QString& path, const ReadingHandler& onContact) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw store::Error(QStringLiteral("%1: %2").arg(path, file.errorString()));
    if (file.size() > kMaxFileBytes) {
        throw store::Error(QStringLiteral("%1: the file has %2 MB; an import reads files of up to "
                                          "%3 MB (several million contacts)")
                               .arg(path)
                               .arg(file.size() / (1024 * 1024))
                               .arg(kMaxFileBytes / (1024 * 1024)));
    }
    const QString source = QFileInfo(path).fileName();
    if (looksLikeVCard(path, file.peek(kSniffBytes))) {
        cardsOf(file, source, onContact);
        return;
    }
    csvRecordsOf(file, source, onContact);
}

// Hands out the contacts of the files with an import's progress: the total is estimated from the
// bytes read so far, and is exact once every file is read.
class FilesProgress {
public:
    FilesProgress(const QStringList& files, const ImportProgress& progress)
        : m_progress(progress) {
        for (const QString& file : files)
            m_totalBytes += QFileInfo(file).size();
    }

    void fileDone(const QString& file) { m_bytesBefore += QFileInfo(file).size(); }
    // Short of the end, the estimate stays above the count, so that only finish() shows 100%.
    void contactRead(qint64 bytesRead) {
        ++m_done;
        if (m_progress) {
            const qint64 read = std::max<qint64>(m_bytesBefore + bytesRead, 1);
            m_progress(m_done, std::max(m_done + 1, qsizetype(m_done * m_totalBytes / read)));
        }
    }
    void finish() {
        if (m_progress)
            m_progress(m_done, m_done);
    }

private:
    ImportProgress m_progress;
    qint64 m_totalBytes = 0;
    qint64 m_bytesBefore = 0;
    qsizetype m_done = 0;
};

} // namespace

QString ImportedContact::description() const {
    const QString name = record.displayName();
    return QStringLiteral("%1: %2 %3 %4 (line %5)")
        .arg(source, kind)
        .arg(number)
        .arg(name.isEmpty() ? QStringLiteral("without a name") : '"' + name + '"')
        .arg(line);
}

void readContactFile(const QString& path, const ContactHandler& onContact) {
    for (const QString& file : contactFiles(path)) {
        readOneFile(
            file, [&onContact](const ImportedContact& contact, qint64) { onContact(contact); });
    }
}

QList<ImportedContact> readContactFile(const QString& path) {
    QList<ImportedContact> contacts;
    readContactFile(path,
                    [&contacts](const ImportedContact& contact) { contacts.append(contact); });
    return contacts;
}

ImportReport importContacts(store::Connection& connection, const QList<ImportedContact>& contacts,
                            const ImportOptions& options, const ImportProgress& progress) {
    Import import(connection, options);
    for (qsizetype i = 0; i < contacts.size(); ++i) {
        import.add(contacts.at(i));
        if (progress)
            progress(i + 1, contacts.size());
    }
    return import.finish();
}

ImportReport importFiles(store::Connection& connection, const QStringList& paths,
                         const ImportOptions& options, const ImportProgress& progress) {
    QStringList files;
    for (const QString& path : paths)
        files += contactFiles(path);
    Import import(connection, options);
    FilesProgress filesProgress(files, progress);
    // The files are read and their contacts taken apart on a thread of their own while the
    // contacts read before are written: each takes about half the time.
    struct Read {
        ImportedContact contact;
        qint64 bytesRead = 0;
        qsizetype fileDone = -1; // instead of a contact: the end of that file
    };
    pipelined<Read>(
        [&files](const std::function<void(Read &&)>& pass) {
            for (qsizetype i = 0; i < files.size(); ++i) {
                readOneFile(files.at(i), [&pass](const ImportedContact& contact, qint64 bytesRead) {
                    pass({contact, bytesRead});
                });
                pass({{}, 0, i});
            }
        },
        [&](Read& read) {
            if (read.fileDone >= 0) {
                filesProgress.fileDone(files.at(read.fileDone));
                return;
            }
            import.add(read.contact);
            filesProgress.contactRead(read.bytesRead);
        });
    filesProgress.finish();
    return import.finish();
}

} // namespace exchange
