#include "Upcoming.h"

#include "DateText.h"

#include "Connection.h"
#include "DateTime.h"
#include "Schema.h"
#include "Statement.h"

#include <QByteArrayView>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <deque>
#include <vector>

namespace exchange {

namespace {

using Kind = UpcomingItem::Kind;

constexpr int kNoTime = -1;
constexpr qsizetype kWriteSize = 64 * 1024;

constexpr qsizetype kKindWidth = 12; // the text lines' kind column: the longest name

QByteArrayView kindName(Kind kind) {
    switch (kind) {
    case Kind::Birthday:
        return "birthday";
    case Kind::Event:
        return "event";
    case Kind::LoanDue:
        return "loan-due";
    case Kind::LoanOverdue:
        return "loan-overdue";
    }
    return {};
}

// One line's parts, its texts in UTF-8.
struct LineParts {
    QByteArrayView date;
    Kind kind;
    QByteArrayView contact;
    QByteArrayView what;
    int msecs; // the time of day, or kNoTime
    int age;
};

// The ISO 8601 text of a day, kept for the next line: a list in date order asks for each day many
// times in a row. Every listed day has a year of 1 to 9999, the range of the file's dates.
class DayText {
public:
    QByteArrayView of(const QDate& date) {
        if (date == m_date && !m_text.isEmpty())
            return m_text;
        m_date = date;
        char text[16];
        const int size = std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year(),
                                       date.month(), date.day());
        m_text = QByteArray(text, size);
        return m_text;
    }

private:
    QDate m_date;
    QByteArray m_text;
};

void appendTime(QByteArray& out, int msecs) {
    const int minutes = msecs / 60000;
    char text[8];
    const int size = std::snprintf(text, sizeof text, "%02d:%02d", minutes / 60, minutes % 60);
    out.append(text, size);
}

void appendTextLine(QByteArray& out, const LineParts& line) {
    const QByteArrayView kind = kindName(line.kind);
    out.append(line.date).append("  ").append(kind).append(kKindWidth - kind.size(), ' ');
    out.append("  ");
    const QByteArrayView contact = line.contact.isEmpty() ? "(no name)" : line.contact;
    switch (line.kind) {
    case Kind::Birthday:
        out.append(contact);
        if (line.age < 0)
            out.append(" has a birthday");
        else
            out.append(" turns ").append(QByteArray::number(line.age));
        break;
    case Kind::Event:
        if (line.msecs != kNoTime) {
            appendTime(out, line.msecs);
            out.append(' ');
        }
        out.append(line.what).append(" (").append(contact).append(')');
        break;
    case Kind::LoanDue:
    case Kind::LoanOverdue:
        out.append(line.what).append(", lent to ").append(contact);
        break;
    }
    out.append('\n');
}

// A field without the tabs and line breaks that would split it.
void appendTsvField(QByteArray& out, QByteArrayView text) {
    const qsizetype start = out.size();
    out.append(text);
    std::replace_if(
        out.begin() + start, out.end(), [](char c) { return c == '\t' || c == '\n'; }, ' ');
}

void appendTsvLine(QByteArray& out, const LineParts& line) {
    out.append(line.date).append('\t').append(kindName(line.kind)).append('\t');
    appendTsvField(out, line.contact);
    out.append('\t');
    appendTsvField(out, line.what);
    out.append('\t');
    if (line.msecs != kNoTime)
        appendTime(out, line.msecs);
    out.append('\t');
    if (line.age >= 0)
        out.append(QByteArray::number(line.age));
    out.append('\n');
}

using LineWriter = void (*)(QByteArray&, const LineParts&);

LineWriter lineWriter(UpcomingFormat format) {
    return format == UpcomingFormat::Tsv ? appendTsvLine : appendTextLine;
}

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
template <typename Item> bool isBefore(const Item& a, const Item& b) {
    if (a.date != b.date)
        return a.date < b.date;
    return int(a.kind) < int(b.kind);
}

// The texts of the file's list, UTF-8, in one block; text 0 is the empty one.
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

private:
    QByteArray m_bytes;
    std::vector<qsizetype> m_ends{0, 0};
};

// One item of the file's list, its texts kept in Texts.
struct FileItem {
    QDate date;
    Kind kind;
    int msecs;
    int age;
    quint32 contact;
    quint32 what;
    quint32 order; // its place in the list as read, which the sort keeps among equals
};

// A loan's contact, by the item that names it.
struct Borrower {
    qint64 contactId;
    quint32 item;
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

class FileList {
public:
    FileList(store::Connection& connection, const Window& window)
        : m_connection(connection)
        , m_window(window) {}

    // The loans first: the contacts' pass then knows whose names they need.
    void read() {
        readLoans();
        readContacts();
        // In place, with the order read as the last key: a stable sort's buffer would take as
        // much memory as the items.
        std::sort(m_items.begin(), m_items.end(), [](const FileItem& a, const FileItem& b) {
            if (isBefore(a, b) || isBefore(b, a)) {
                return isBefore(a, b);
            }
            return a.order < b.order;
        });
    }

    void write(UpcomingFormat format, const std::function<void(const QByteArray&)>& write) const {
        const LineWriter writeLine = lineWriter(format);
        QByteArray piece;
        DayText day;
        for (const FileItem& item : m_items) {
            writeLine(piece, {day.of(item.date), item.kind, m_texts.at(item.contact),
                              m_texts.at(item.what), item.msecs, item.age});
            if (piece.size() >= kWriteSize) {
                write(piece);
                piece.clear();
            }
        }
        if (!piece.isEmpty())
            write(piece);
    }

private:
    // Each loan due before the window ends, in the order of the keys; its contact is named
    // after the contacts' pass.
    void readLoans() {
        const QString table = QString::fromLatin1(store::schema::kLoansTable);
        store::Statement select(
            m_connection,
            store::schema::selectSql(
                table,
                {QStringLiteral("date_back"), QStringLiteral("what"), QStringLiteral("client_ID")},
                QStringLiteral("ORDER BY zaemi_ID")),
            table);
        while (select.step()) {
            const std::optional<LoanDay> due = loanDay(numberOf(select, 0), m_window);
            if (!due)
                continue;
            m_borrowers.push_back({select.column(2).toLongLong(), quint32(m_items.size())});
            add({due->date, due->kind, kNoTime, -1, 0, addText(m_texts, select, 1), 0});
        }
    }

    // Each contact's dates; its name only for a contact with something in the window or with a
    // loan, its event texts only for what is in the window.
    void readContacts() {
        std::sort(m_borrowers.begin(), m_borrowers.end(),
                  [](const Borrower& a, const Borrower& b) { return a.contactId < b.contactId; });

        const QString table = QString::fromLatin1(store::schema::kContactsTable);
        store::Statement select(
            m_connection,
            store::schema::selectSql(table, scannedColumns(), QStringLiteral("ORDER BY id")),
            table);
        constexpr int kFirstTimer = 2;
        constexpr int kFirstName = kFirstTimer + kEventCount;
        constexpr int kFirstText = kFirstName + 3;
        // The ids come in increasing order, as the borrowers are sorted; a loan of a contact that
        // the file lacks keeps the empty name.
        auto borrower = m_borrowers.cbegin();
        while (select.step()) {
            const qint64 id = select.column(0).toLongLong();
            std::array<double, kEventCount> timers{};
            for (int i = 0; i < kEventCount; ++i)
                timers[i] = numberOf(select, kFirstTimer + i);
            const ContactDays due = contactDays(numberOf(select, 1), timers, m_window);
            while (borrower != m_borrowers.cend() && borrower->contactId < id)
                ++borrower;
            const bool lent = borrower != m_borrowers.cend() && borrower->contactId == id;
            if (!lent && due.count == 0)
                continue;
            ContactRecord contact;
            contact.ime = textOf(select, kFirstName);
            contact.prezime = textOf(select, kFirstName + 1);
            contact.familia = textOf(select, kFirstName + 2);
            const quint32 name = m_texts.add(contact.displayName().toUtf8());
            for (; borrower != m_borrowers.cend() && borrower->contactId == id; ++borrower)
                m_items[borrower->item].contact = name;
            for (int i = 0; i < due.count; ++i) {
                const ContactDay& day = due.days[size_t(i)];
                const quint32 what =
                    day.slot < 0 ? 0 : addText(m_texts, select, kFirstText + day.slot);
                add({day.date, day.kind, day.msecs, day.age, name, what, 0});
            }
        }
        m_borrowers = {};
    }

    void add(FileItem item) {
        item.order = quint32(m_items.size());
        m_items.push_back(item);
    }

    store::Connection& m_connection;
    Window m_window;
    Texts m_texts;
    // The loans, then the contacts' birthdays and events; a deque grows without a copy of what
    // it holds, which at a million overdue loans would double their memory for a moment.
    std::deque<FileItem> m_items;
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
    std::stable_sort(items.begin(), items.end(), isBefore<UpcomingItem>);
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
