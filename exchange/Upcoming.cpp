#include "Upcoming.h"

#include "DateText.h"
#include "UpcomingLines.h"

#include "Connection.h"
#include "DateTime.h"
#include "ParallelScan.h"
#include "Schema.h"
#include "Statement.h"

#include <QByteArrayView>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <vector>

namespace exchange {

namespace {

using Kind = UpcomingItem::Kind;
using upcoming::DayText;
using upcoming::kNoTime;
using upcoming::LineWriter;
using upcoming::lineWriter;

constexpr qsizetype kWriteSize = 64 * 1024;

QString listText(const QList<UpcomingItem>& items, UpcomingFormat format) {
    const LineWriter write = lineWriter(format);
    QByteArray text;
    DayText day;
    for (const UpcomingItem& item : items) {
        const QByteArray contact = item.contact.toUtf8();
        const QByteArray what = item.what.toUtf8();
        write(text, {day.of(item.date), item.kind, contact, what,
                     item.time.isValid() ? item.time.msecsSinceStartOfDay() : kNoTime, item.age});
    }
    return QString::fromUtf8(text);
}

struct Window {
    QDate today;
    QDate end; // the first day after it
};

// The day in the window that the birthday falls on, or an invalid date.
QDate birthdayDay(double rd, const Window& window) {
    if (rd == 0)
        return {};
    const QDate birth = store::datetime::calendarDate(rd);
    if (!birth.isValid())
        return {};
    QDate day = birthdayIn(birth, window.today.year());
    if (day < window.today)
        day = birthdayIn(birth, window.today.year() + 1);
    return day < window.end ? day : QDate();
}

QDate eventDay(double value, const Window& window) {
    if (value == 0)
        return {};
    const QDate day = store::datetime::calendarDate(value);
    return day < window.today || day >= window.end ? QDate() : day;
}

// What falls in the window of one contact: its birthday (slot -1) or one of its events.
struct ContactDay {
    QDate date;
    Kind kind;
    int slot;
    int msecs;
    int age;
};

// At most the birthday and every event.
struct ContactDays {
    std::array<ContactDay, 1 + kEventCount> days;
    int count = 0;
};

ContactDays contactDays(double rd, const std::array<double, kEventCount>& timers,
                        const Window& window) {
    ContactDays found;
    const QDate birthday = birthdayDay(rd, window);
    if (birthday.isValid()) {
        // No age for a birthday without a year, nor for a birth date still to come.
        const int years = birthday.year() - store::datetime::calendarDate(rd).year();
        const int age = datetext::isYearless(rd) || years < 0 ? -1 : years;
        found.days[found.count++] = {birthday, Kind::Birthday, -1, kNoTime, age};
    }
    for (int i = 0; i < kEventCount; ++i) {
        const double value = timers[i];
        const QDate day = eventDay(value, window);
        if (!day.isValid())
            continue;
        const int msecs = store::datetime::hasTimeOfDay(value)
                              ? store::datetime::timeOfDay(value).msecsSinceStartOfDay()
                              : kNoTime;
        found.days[found.count++] = {day, Kind::Event, i, msecs, -1};
    }
    return found;
}

// A loan due before the window ends: the day and whether it is overdue; nothing for one
// without a due date or due later.
struct LoanDay {
    QDate date;
    Kind kind;
};

std::optional<LoanDay> loanDay(double dueBack, const Window& window) {
    if (dueBack == 0)
        return std::nullopt;
    const QDate due = store::datetime::calendarDate(dueBack);
    if (!due.isValid() || due >= window.end)
        return std::nullopt;
    return LoanDay{due, due < window.today ? Kind::LoanOverdue : Kind::LoanDue};
}

// Date order; on one day birthdays, then events, then loans.
bool isBefore(const UpcomingItem& a, const UpcomingItem& b) {
    if (a.date != b.date)
        return a.date < b.date;
    return int(a.kind) < int(b.kind);
}

// The texts of one piece of the list, UTF-8, in one block; text 0 is the empty one.
class Texts {
public:
    quint32 add(QByteArrayView text) {
        m_bytes.append(text);
        m_ends.push_back(m_bytes.size());
        return quint32(m_ends.size() - 2);
    }
    QByteArrayView at(quint32 text) const {
        return QByteArrayView(m_bytes).sliced(m_ends[text], m_ends[text + 1] - m_ends[text]);
    }
    quint32 count() const { return quint32(m_ends.size() - 2); }

private:
    QByteArray m_bytes;
    std::vector<qsizetype> m_ends{0, 0};
};

// One item of the file's list, in 20 bytes: a million overdue loans are a million items. Its
// texts are numbered across the pieces once all are read: each piece's own numbers follow those
// of the pieces before it.
struct FileItem {
    FileItem(const QDate& date, Kind kind, int msecs, int age, quint32 contact, quint32 what)
        : day(qint32(date.toJulianDay()))
        , kind(quint8(kind))
        , age(qint16(age))
        , msecs(msecs)
        , contact(contact)
        , what(what) {}

    qint32 day; // the date's Julian day: years 1 to 9999 are all the file holds
    quint8 kind;
    qint16 age; // at most 9998
    qint32 msecs;
    quint32 contact;
    quint32 what;
};

// An item of a piece: its place in the pieces' list, and in the piece's items.
struct ItemPlace {
    quint32 piece;
    quint32 item;
};

// A loan's contact, by the item that names it.
struct Borrower {
    qint64 contactId;
    ItemPlace loan;
};

// A loan's item and the text, in a contacts' piece, that names its contact.
struct BorrowerName {
    ItemPlace loan;
    quint32 name;
};

// What one piece of a table holds for the list, in the order read, with its own texts.
struct Piece {
    Texts texts;
    std::vector<FileItem> items;
    std::vector<Borrower> borrowers; // a loans' piece's: whose each of its items is
    std::vector<BorrowerName> names; // a contacts' piece's: the loans' names it holds
};

// A text column's value as column() gives it, in UTF-8: the engine's bytes where they are
// valid UTF-8, converted like any other value where not.
quint32 addText(Texts& texts, const store::Statement& select, int column) {
    const std::optional<QByteArrayView> text = select.columnText(column);
    if (text && text->isValidUtf8())
        return texts.add(*text);
    return texts.add(select.column(column).toString().toUtf8());
}

QString textOf(const store::Statement& select, int column) {
    const std::optional<QByteArrayView> text = select.columnText(column);
    return text ? QString::fromUtf8(*text) : select.column(column).toString();
}

double numberOf(const store::Statement& select, int column) {
    const std::optional<double> number = select.columnNumber(column);
    return number ? *number : select.column(column).toDouble();
}

// The id, the birthday, the event dates, the names and the event texts, in the order read below.
QStringList scannedColumns() {
    QStringList columns{QStringLiteral("id"), QStringLiteral("rd")};
    for (int i = 1; i <= kEventCount; ++i)
        columns << QStringLiteral("timer%1").arg(i);
    columns << QStringLiteral("ime") << QStringLiteral("prezime") << QStringLiteral("familia");
    for (int i = 1; i <= kEventCount; ++i)
        columns << QStringLiteral("ts%1").arg(i);
    return columns;
}

// The rows of one range of a table's keys, in key order.
class RangeSelect {
public:
    RangeSelect(const store::Connection& reader, const char* table, const QStringList& columns,
                const QString& key, const store::RowidRange& range)
        : m_select(reader,
                   store::schema::selectSql(
                       QLatin1String(table), columns,
                       QStringLiteral("WHERE %1 BETWEEN ? AND ? ORDER BY %1").arg(key)),
                   QLatin1String(table)) {
        m_select.bind(1, range.first);
        m_select.bind(2, range.last);
    }
    store::Statement& operator*() { return m_select; }

private:
    store::Statement m_select;
};

// Both tables are read in pieces of their keys, on the file's readers at once. Each piece keeps
// its items and their texts where it read them; the list is written in the order of the items'
// sort keys, which hold each item's place in the order one reader would have read them.
class FileList {
public:
    FileList(store::Connection& connection, const Window& window)
        : m_scan(connection)
        , m_window(window) {}

    // The loans first: the contacts' pass then knows whose names they need.
    void read() {
        readLoans();
        readContacts();
        numberTexts();
        sortItems();
    }

    void write(UpcomingFormat format, const std::function<void(const QByteArray&)>& write) const {
        const LineWriter writeLine = lineWriter(format);
        QByteArray piece;
        piece.reserve(2 * kWriteSize);
        DayText day;
        for (const quint64 key : m_order) {
            const FileItem& item = itemAt(quint32(key));
            writeLine(piece, {day.of(QDate::fromJulianDay(item.day)), Kind(item.kind),
                              text(item.contact), text(item.what), item.msecs, item.age});
            if (piece.size() >= kWriteSize) {
                write(piece);
                piece.truncate(0); // keeps its room for the next
            }
        }
        if (!piece.isEmpty())
            write(piece);
    }

private:
    // Pieces enough that the readers finish together however the keys spread.
    static constexpr int kPiecesPerReader = 4;

    using PieceReader = void (FileList::*)(const store::Connection&, const store::RowidRange&,
                                           quint32, Piece&) const;

    void readPieces(const char* table, PieceReader read) {
        const QList<store::RowidRange> ranges = m_scan.pieces(
            QLatin1String(table), std::max(m_scan.readerCount(), 1) * kPiecesPerReader);
        const size_t first = m_pieces.size();
        m_pieces.resize(first + size_t(ranges.size()));
        m_scan.run(int(ranges.size()), [&](const store::Connection& reader, int index) {
            const size_t piece = first + size_t(index);
            (this->*read)(reader, ranges[index], quint32(piece), m_pieces[piece]);
        });
    }

    // Each loan due before the window ends, in the order of the keys; its contact is named
    // by the contacts' pass.
    void readLoans() {
        readPieces(store::schema::kLoansTable, &FileList::readLoanPiece);
        for (Piece& piece : m_pieces) {
            m_borrowers.insert(m_borrowers.end(), piece.borrowers.begin(), piece.borrowers.end());
            piece.borrowers = {};
        }
        std::sort(m_borrowers.begin(), m_borrowers.end(),
                  [](const Borrower& a, const Borrower& b) { return a.contactId < b.contactId; });
    }

    void readLoanPiece(const store::Connection& reader, const store::RowidRange& range,
                       quint32 index, Piece& piece) const {
        RangeSelect select(
            reader, store::schema::kLoansTable,
            {QStringLiteral("date_back"), QStringLiteral("what"), QStringLiteral("client_ID")},
            QStringLiteral("zaemi_ID"), range);
        while ((*select).step()) {
            const std::optional<LoanDay> due = loanDay(numberOf(*select, 0), m_window);
            if (!due)
                continue;
            piece.borrowers.push_back(
                {(*select).column(2).toLongLong(), {index, quint32(piece.items.size())}});
            piece.items.emplace_back(due->date, due->kind, kNoTime, -1, 0,
                                     addText(piece.texts, *select, 1));
        }
    }

    // Each contact's dates; its name only for a contact with something in the window or with a
    // loan, its event texts only for what is in the window.
    void readContacts() {
        readPieces(store::schema::kContactsTable, &FileList::readContactPiece);
        m_borrowers = {};
    }

    void readContactPiece(const store::Connection& reader, const store::RowidRange& range, quint32,
                          Piece& piece) const {
        RangeSelect select(reader, store::schema::kContactsTable, scannedColumns(),
                           QStringLiteral("id"), range);
        constexpr int kFirstTimer = 2;
        constexpr int kFirstName = kFirstTimer + kEventCount;
        constexpr int kFirstText = kFirstName + 3;
        // The ids come in increasing order, as the borrowers are sorted; a loan of a contact that
        // the file lacks keeps the empty name.
        auto borrower =
            std::lower_bound(m_borrowers.cbegin(), m_borrowers.cend(), range.first,
                             [](const Borrower& b, qint64 id) { return b.contactId < id; });
        while ((*select).step()) {
            const qint64 id = (*select).column(0).toLongLong();
            std::array<double, kEventCount> timers{};
            for (int i = 0; i < kEventCount; ++i)
                timers[i] = numberOf(*select, kFirstTimer + i);
            const ContactDays due = contactDays(numberOf(*select, 1), timers, m_window);
            while (borrower != m_borrowers.cend() && borrower->contactId < id)
                ++borrower;
            const bool lent = borrower != m_borrowers.cend() && borrower->contactId == id;
            if (!lent && due.count == 0)
                continue;
            ContactRecord contact;
            contact.ime = textOf(*select, kFirstName);
            contact.prezime = textOf(*select, kFirstName + 1);
            contact.familia = textOf(*select, kFirstName + 2);
            const quint32 name = piece.texts.add(contact.displayName().toUtf8());
            for (; borrower != m_borrowers.cend() && borrower->contactId == id; ++borrower)
                piece.names.push_back({borrower->loan, name});
            for (int i = 0; i < due.count; ++i) {
                const ContactDay& day = due.days[size_t(i)];
                const quint32 what =
                    day.slot < 0 ? 0 : addText(piece.texts, *select, kFirstText + day.slot);
                piece.items.emplace_back(day.date, day.kind, day.msecs, day.age, name, what);
            }
        }
    }

    // The items' texts numbered across the pieces, and each loan given its contact's name.
    void numberTexts() {
        quint32 count = 0;
        for (const Piece& piece : m_pieces) {
            m_textBases.push_back(count);
            count += piece.texts.count();
        }
        for (size_t i = 0; i < m_pieces.size(); ++i) {
            const quint32 base = m_textBases[i];
            const auto numbered = [base](quint32 text) {
                return text == 0 ? 0 : text + base;
            };
            Piece& piece = m_pieces[i];
            for (FileItem& item : piece.items) {
                item.contact = numbered(item.contact);
                item.what = numbered(item.what);
            }
            for (const BorrowerName& name : piece.names)
                m_pieces[name.loan.piece].items[name.loan.item].contact = numbered(name.name);
            piece.names = {};
        }
    }

    // Date order; on one day birthdays, then events, then loans; among equals the order read.
    // Each item's sort key holds its place in the pieces' list, in its low 32 bits.
    void sortItems() {
        size_t count = 0;
        for (const Piece& piece : m_pieces)
            count += piece.items.size();
        m_order.reserve(count);
        quint32 place = 0;
        for (const Piece& piece : m_pieces) {
            m_itemBases.push_back(place);
            for (const FileItem& item : piece.items) {
                const quint64 day = quint64(item.day);
                m_order.push_back(day << 34 | quint64(item.kind) << 32 | place++);
            }
        }
        std::sort(m_order.begin(), m_order.end());
    }

    const FileItem& itemAt(quint32 place) const {
        const size_t piece = lastAtOrBefore(m_itemBases, place);
        return m_pieces[piece].items[place - m_itemBases[piece]];
    }

    // The last piece whose numbering begins at or before number: the one that holds it.
    static size_t lastAtOrBefore(const std::vector<quint32>& bases, quint32 number) {
        return size_t(std::upper_bound(bases.cbegin(), bases.cend(), number) - bases.cbegin()) - 1;
    }

    QByteArrayView text(quint32 number) const {
        if (number == 0)
            return {};
        const size_t piece = lastAtOrBefore(m_textBases, number - 1);
        return m_pieces[piece].texts.at(number - m_textBases[piece]);
    }

    store::ParallelScan m_scan;
    Window m_window;
    std::vector<Piece> m_pieces;       // the loans' pieces, then the contacts'
    std::vector<quint32> m_textBases;  // the number before each piece's first text
    std::vector<quint32> m_itemBases;  // the place of each piece's first item
    std::vector<quint64> m_order;      // the items' sort keys, sorted
    std::vector<Borrower> m_borrowers; // of the loans, until the contacts' pass names them
};

} // namespace

QDate birthdayIn(const QDate& birthDate, int year) {
    const QDate day(year, birthDate.month(), birthDate.day());
    return day.isValid() ? day : QDate(year, 2, 28);
}

QList<UpcomingItem> upcomingItems(const QList<ContactRecord>& contacts,
                                  const QList<LoanRecord>& loans, const QDate& today, int days) {
    const Window window{today, today.addDays(days)};
    QList<UpcomingItem> items;
    for (const ContactRecord& contact : contacts) {
        const ContactDays due = contactDays(contact.rd, contact.timers, window);
        for (int i = 0; i < due.count; ++i) {
            const ContactDay& day = due.days[size_t(i)];
            items.append(
                {day.date, day.kind, contact.displayName(),
                 day.slot < 0 ? QString() : contact.texts[size_t(day.slot)],
                 day.msecs == kNoTime ? QTime() : QTime::fromMSecsSinceStartOfDay(day.msecs),
                 day.age});
        }
    }
    const QHash<qint64, QString> names = contactNames(contacts);
    for (const LoanRecord& loan : loans) {
        const std::optional<LoanDay> due = loanDay(loan.dueBack, window);
        if (due) {
            items.append(
                {due->date, due->kind, names.value(loan.clientId), loan.what, QTime(), -1});
        }
    }
    // Each day's items of one kind in the order they came.
    std::stable_sort(items.begin(), items.end(), isBefore);
    return items;
}

QString upcomingText(const QList<UpcomingItem>& items) {
    return listText(items, UpcomingFormat::Text);
}

QString upcomingTsv(const QList<UpcomingItem>& items) {
    return listText(items, UpcomingFormat::Tsv);
}

void writeUpcoming(store::Connection& connection, const QDate& today, int days,
                   UpcomingFormat format, const std::function<void(const QByteArray&)>& write) {
    FileList list(connection, {today, today.addDays(days)});
    list.read();
    list.write(format, write);
}

} // namespace exchange
