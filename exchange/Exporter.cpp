#include "Exporter.h"

#include "ContactUid.h"
#include "Csv.h"
#include "CsvMapping.h"
#include "DateText.h"
#include "ICalendar.h"
#include "SyncedCard.h"
#include "VdirWriter.h"

#include "Connection.h"
#include "Error.h"
#include "ParallelScan.h"
#include "Schema.h"
#include "Statement.h"

#include <QHash>
#include <QSaveFile>

#include <algorithm>
#include <future>
#include <optional>
#include <vector>

namespace exchange {

namespace {

// The contact's UID set and the kept UID line taken out of its notes.
void prepareForExport(ContactRecord* contact, const ContactUids& uids) {
    contact->uid = uids.uidOf(contact->id, contact->other);
    contact->other = withoutKeptUid(contact->other);
}

void writeOnto(QIODevice& device, const QByteArray& bytes) {
    if (device.write(bytes) != bytes.size())
        throw store::Error(device.errorString());
}

QByteArray loansCsvHeader() {
    return csvLine({QStringLiteral("zaemi_ID"), QStringLiteral("what"), QStringLiteral("date_zaem"),
                    QStringLiteral("date_back"), QStringLiteral("client_ID"),
                    QStringLiteral("client_name")});
}

QByteArray loanCsvLine(const LoanRecord& loan, const QString& contactName) {
    return csvLine({QString::number(loan.id), loan.what, csvDateField(loan.lent),
                    csvDateField(loan.dueBack), QString::number(loan.clientId), contactName});
}

// A statement that has delivered its row and is not reset keeps the connection's read
// transaction, and with it the state of the file that every later read sees until it goes.
class ReadSnapshot {
public:
    explicit ReadSnapshot(store::Connection& connection)
        : m_hold(connection, QStringLiteral("SELECT count(*) FROM sqlite_master"),
                 QString::fromLatin1(store::schema::kLoansTable)) {
        m_hold.step();
    }

private:
    store::Statement m_hold;
};

// The names of the contacts that the file's loans name, by id: a pass over the loans' ids, then
// one over the contacts that keeps only those names, in UTF-8 in one block: a million names
// then take some 15 MB rather than the 60 MB of as many strings.
class BorrowerNames {
public:
    explicit BorrowerNames(store::Connection& connection) {
        forEachLoan(connection, [this](const LoanRecord& loan) { m_ids.push_back(loan.clientId); });
        std::sort(m_ids.begin(), m_ids.end());
        m_ids.erase(std::unique(m_ids.begin(), m_ids.end()), m_ids.end());
        m_ends.assign(m_ids.size(), 0);
        const QString table = QString::fromLatin1(store::schema::kContactsTable);
        store::Statement select(
            connection,
            store::schema::selectSql(table,
                                     {QStringLiteral("id"), QStringLiteral("ime"),
                                      QStringLiteral("prezime"), QStringLiteral("familia")},
                                     QStringLiteral("ORDER BY id")),
            table);
        // Both in id order: each name found follows the one before it in the block.
        size_t next = 0;
        while (select.step()) {
            const qint64 id = select.column(0).toLongLong();
            const auto found = std::lower_bound(m_ids.begin() + qsizetype(next), m_ids.end(), id);
            if (found == m_ids.end() || *found != id)
                continue;
            const size_t index = size_t(found - m_ids.begin());
            // The names of ids the file lacks are empty: they end where the one before ends.
            for (; next < index; ++next)
                m_ends[next] = m_names.size();
            ContactRecord contact;
            contact.ime = select.column(1).toString();
            contact.prezime = select.column(2).toString();
            contact.familia = select.column(3).toString();
            m_names.append(contact.displayName().toUtf8());
            m_ends[index] = m_names.size();
            next = index + 1;
        }
        for (; next < m_ids.size(); ++next)
            m_ends[next] = m_names.size();
    }

    // Empty for a contact the file lacks.
    QString of(qint64 id) const {
        const auto found = std::lower_bound(m_ids.begin(), m_ids.end(), id);
        if (found == m_ids.end() || *found != id)
            return {};
        const size_t index = size_t(found - m_ids.begin());
        const qsizetype begin = index == 0 ? 0 : m_ends[index - 1];
        return QString::fromUtf8(QByteArrayView(m_names).sliced(begin, m_ends[index] - begin));
    }

private:
    std::vector<qint64> m_ids;     // sorted
    std::vector<qsizetype> m_ends; // of each id's name in m_names
    QByteArray m_names;
};

// The file's contacts as they leave it, and its loans, in pieces of their keys read on the
// readers of one scan (store::ParallelScan), all in one state of the file.
class ExportScan {
public:
    template <typename Record> using Visitor = std::function<void(int piece, const Record&)>;

    explicit ExportScan(store::Connection& connection)
        : m_uids(connection.fileSalt())
        , m_scan(connection) {}

    int readers() const { return std::max(m_scan.readerCount(), 1); }
    // False when the pieces are read on the connection the scan was made on.
    bool hasReaders() const { return m_scan.readerCount() > 0; }
    QList<store::RowidRange> pieces(const char* table, int piecesPerReader) const {
        return m_scan.pieces(QString::fromLatin1(table), readers() * piecesPerReader);
    }

    // visit(piece, record) for the pieces first to first + count - 1 of ranges, on the readers'
    // threads at once, each piece's records in the order of their keys.
    void readContacts(const QList<store::RowidRange>& ranges, int first, int count,
                      const Visitor<ContactRecord>& visit) {
        m_scan.run(
            count,
            [&](const store::Connection& reader, int index) {
                const int piece = first + index;
                forEachContactIn(
                    reader, ranges[piece],
                    [&](ContactRecord& contact) {
                        prepareForExport(&contact, m_uids);
                        visit(piece, contact);
                    });
            });
    }
    void readLoans(const QList<store::RowidRange>& ranges, int first, int count,
                   const Visitor<LoanRecord>& visit) {
        m_scan.run(
            count,
            [&](const store::Connection& reader, int index) {
                const int piece = first + index;
                forEachLoanIn(
                    reader, ranges[piece], [&](const LoanRecord& loan) { visit(piece, loan); });
            });
    }

private:
    const ContactUids m_uids;
    store::ParallelScan m_scan;
};

template <typename Record>
using PieceReader = void (ExportScan::*)(const QList<store::RowidRange>&, int, int,
                                         const ExportScan::Visitor<Record>&);

// Each record of table as it leaves the file, written through write onto device. The records
// are read and written out in pieces on several readers at once, a few pieces at a time, and
// put onto the device in the order of their keys: only the pieces under way are held.
template <typename Record>
qsizetype writeEach(ExportScan& scan, const char* table, PieceReader<Record> read,
                    QIODevice& device, const std::function<QByteArray(const Record&)>& write) {
    // Small pieces: a calendar of a million contacts is some 600 MB, and a batch of pieces is
    // held until it is written.
    constexpr int kPiecesPerReader = 64;
    const QList<store::RowidRange> ranges = scan.pieces(table, kPiecesPerReader);
    const int count = int(ranges.size());
    qsizetype written = 0;
    for (int first = 0; first < count; first += scan.readers()) {
        const int batch = std::min(scan.readers(), count - first);
        std::vector<QByteArray> bytes(static_cast<size_t>(batch));
        std::vector<qsizetype> counts(static_cast<size_t>(batch));
        (scan.*read)(ranges, first, batch, [&](int piece, const Record& record) {
            bytes[size_t(piece - first)].append(write(record));
            ++counts[size_t(piece - first)];
        });
        for (int i = 0; i < batch; ++i) {
            writeOnto(device, bytes[size_t(i)]);
            written += counts[size_t(i)];
        }
    }
    return written;
}

qsizetype writeEachContact(ExportScan& scan, QIODevice& device,
                           const std::function<QByteArray(const ContactRecord&)>& write) {
    return writeEach<ContactRecord>(scan, store::schema::kContactsTable, &ExportScan::readContacts,
                                    device, write);
}

qsizetype writeEachLoan(ExportScan& scan, QIODevice& device,
                        const std::function<QByteArray(const LoanRecord&)>& write) {
    return writeEach<LoanRecord>(scan, store::schema::kLoansTable, &ExportScan::readLoans, device,
                                 write);
}

} // namespace

qsizetype writeVCards(store::Connection& connection, VCardVersion version, QIODevice& device) {
    ExportScan scan(connection);
    return writeEachContact(scan, device, [version](const ContactRecord& contact) {
        return cardText(contact, version);
    });
}

qsizetype writeContactsCsv(store::Connection& connection, QIODevice& device) {
    writeOnto(device, csvLine(contactsCsvHeader()));
    ExportScan scan(connection);
    return writeEachContact(scan, device, [](const ContactRecord& contact) {
        return csvLine(contactsCsvRow(contact));
    });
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

void forEachContactForExportInPieces(
    store::Connection& connection, const std::function<void(int pieces)>& begin,
    const std::function<void(int piece, const ContactRecord&)>& visit) {
    // Pieces enough that the readers finish together however the ids spread.
    constexpr int kPiecesPerReader = 4;
    ExportScan scan(connection);
    const QList<store::RowidRange> ranges =
        scan.pieces(store::schema::kContactsTable, kPiecesPerReader);
    begin(int(ranges.size()));
    scan.readContacts(ranges, 0, int(ranges.size()), visit);
}

std::optional<ContactRecord> contactForExport(store::Connection& connection, qint64 id) {
    std::optional<ContactRecord> contact = readContact(connection, id);
    if (contact)
        prepareForExport(&*contact, ContactUids(connection.fileSalt()));
    return contact;
}

QByteArray vcardFile(const QList<ContactRecord>& contacts, VCardVersion version) {
    QByteArray data;
    data.reserve(contacts.size() * 400);
    for (const ContactRecord& contact : contacts)
        data.append(cardText(contact, version));
    return data;
}

QString vcardFileName(const ContactRecord& contact) {
    return vdirFileName(contact.uid, QStringLiteral("contact-%1").arg(contact.id),
                        QStringLiteral(".vcf"));
}

qsizetype writeVCardFolder(store::Connection& connection, const QString& folder,
                           VCardVersion version) {
    VdirWriter writer(folder);
    qsizetype count = 0;
    forEachContactForExport(connection, [&](const ContactRecord& contact) {
        const QByteArray card = cardText(contact, version);
        writer.add(
            {contact.uid, vcardFileName(contact), card, contentHash(card), contactHash(contact)});
        ++count;
    });
    writer.finish();
    return count;
}

qsizetype writeCalendarFolder(store::Connection& connection, const QString& folder,
                              const QDateTime& localStamp) {
    const QDateTime stamp = localStamp.toUTC(); // once: see writeCalendar
    const ReadSnapshot snapshot(connection);
    const BorrowerNames names(connection);
    VdirWriter writer(folder);
    qsizetype count = 0;
    forEachContactForExport(connection, [&](const ContactRecord& contact) {
        addCalendarItems(writer, contact, stamp);
        ++count;
    });
    const ContactUids uids(connection.fileSalt());
    forEachLoan(connection, [&](const LoanRecord& loan) {
        addCalendarItems(writer, loan, names.of(loan.clientId), uids, stamp);
    });
    writer.finish();
    return count;
}

QByteArray contactsCsv(const QList<ContactRecord>& contacts) {
    QByteArray data = csvLine(contactsCsvHeader());
    for (const ContactRecord& contact : contacts)
        data.append(csvLine(contactsCsvRow(contact)));
    return data;
}

QByteArray loansCsv(const QList<LoanRecord>& loans, const QList<ContactRecord>& contacts) {
    const QHash<qint64, QString> names = contactNames(contacts);
    QByteArray data = loansCsvHeader();
    for (const LoanRecord& loan : loans)
        data.append(loanCsvLine(loan, names.value(loan.clientId)));
    return data;
}

bool openPrivately(QSaveFile& file) {
    return file.open(QIODevice::WriteOnly) &&
           file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

qsizetype writeCalendar(store::Connection& connection, const QDateTime& localStamp,
                        QIODevice& device) {
    // Converted once rather than for each item: a local time's conversion takes the C library's
    // time-zone lock and looks at /etc/localtime, for every thread in turn.
    const QDateTime stamp = localStamp.toUTC();
    const ReadSnapshot snapshot(connection);
    ExportScan scan(connection);
    // The loans' names are read on the file's own connection while its readers write the
    // contacts; without readers, the contacts are read on it too, so the names come first.
    std::optional<BorrowerNames> names;
    const auto readNames = [&names, &connection] {
        names.emplace(connection);
    };
    std::future<void> namesRead;
    if (scan.hasReaders())
        namesRead = std::async(std::launch::async, readNames);
    else
        readNames();
    writeOnto(device, calendarHead());
    const qsizetype count = writeEachContact(scan, device, [&stamp](const ContactRecord& contact) {
        return contactComponents(contact, stamp);
    });
    if (namesRead.valid())
        namesRead.get();
    const ContactUids uids(connection.fileSalt());
    writeEachLoan(scan, device, [&](const LoanRecord& loan) {
        return loanComponent(loan, names->of(loan.clientId), uids, stamp);
    });
    writeOnto(device, calendarEnd());
    return count;
}

qsizetype writeLoansCsv(store::Connection& connection, QIODevice& device) {
    const ReadSnapshot snapshot(connection);
    const BorrowerNames names(connection);
    writeOnto(device, loansCsvHeader());
    qsizetype count = 0;
    forEachLoan(connection, [&](const LoanRecord& loan) {
        writeOnto(device, loanCsvLine(loan, names.of(loan.clientId)));
        ++count;
    });
    return count;
}

void writeFile(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    if (!openPrivately(file) || file.write(data) != data.size() || !file.commit())
        throw store::Error(QStringLiteral("%1: %2").arg(path, file.errorString()));
}

} // namespace exchange
