#include "SampleData.h"

#include "Connection.h"
#include "DateTime.h"
#include "Schema.h"
#include "Statement.h"
#include "Transaction.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <utility>

namespace contactdb {

namespace {

// A row to write, each value beside its column's name; the columns it leaves out stay null.
using ColumnValues = QList<std::pair<QString, QVariant>>;

constexpr quint32 kSeed = 20261224;
// Out of every hundred contacts, numbers 0, 1 and 2 have their birthday today, tomorrow and the
// day after; numbers 3, 4 and 5 have an event on those days.
constexpr int kDueBlock = 100;
constexpr int kDueDays = 3;
// After every so many contacts one more is made and deleted again, so that a few loans can name
// a contact that no longer exists, as they do after a contact is deleted.
constexpr int kDeletedEvery = 50;

const char* const kLatinFirst[] = {"Ana",   "Maria", "John", "Elena",  "Peter",
                                   "Sofia", "Lukas", "Zoë",  "José",   "Émilie",
                                   "Grace", "Ahmed", "Mei",  "Oliver", "Nikolai"};
const char* const kLatinSecond[] = {"Maria", "James", "Ivanova", "Georgiev", "Louise",
                                    "Paul",  "Anne",  "Marie",   "Karl"};
const char* const kLatinLast[] = {"Petrova", "Smith",   "Müller",       "García",
                                  "Novak",   "O'Brien", "Dimitrov",     "Kowalski",
                                  "Rossi",   "Nguyen",  "van der Berg", "Łukasiewicz"};
const char* const kCyrillicFirst[] = {"Иван",    "Мария",     "Георги",  "Елена",
                                      "Петър",   "Светлана",  "Димитър", "Йордан",
                                      "Надежда", "Цветелина", "Ольга",   "Сергей"};
const char* const kCyrillicSecond[] = {"Иванов",  "Петрова",  "Георгиев",  "Николаева",
                                       "Стоянов", "Христова", "Сергеевич", "Андреевна"};
const char* const kCyrillicLast[] = {"Петрова",  "Иванов",   "Стоянова", "Димитров",
                                     "Кузнецов", "Смирнова", "Тодоров",  "Попова"};
const char* const kLongLastName =
    "Wolfeschlegelsteinhausenbergerdorff-Featherstonehaugh-Cholmondeley-Montmorency-Auchinleck";

// Street, town and country; the country line is left out now and then.
const char* const kLatinAddresses[] = {"12 Baker Street\nLondon NW1 6XE\nUnited Kingdom",
                                       "Flat 4, 221 King's Road\nLondon SW3 5EL\nUnited Kingdom",
                                       "Hauptstraße 7\n10115 Berlin\nGermany",
                                       "Calle Mayor 3, 2º B\n28013 Madrid\nSpain",
                                       "ul. Vitosha 15\n1000 Sofia\nBulgaria"};
const char* const kCyrillicAddresses[] = {"ул. „Раковски“ 108\n1000 София\nБългария",
                                          "бул. „Витоша“ 2, ет. 4, ап. 11\n1000 София\nБългария",
                                          "ул. „Шипка“ 34\n4000 Пловдив\nБългария",
                                          "жк „Младост“ 1, бл. 23, вх. Б\n9000 Варна\nБългария"};

const char* const kNotes[] = {
    "Allergic to nuts.",
    "Met at the conference in Varna, 2019.\nLikes jazz and long walks.",
    "Ключът за мазето е у нея.",
    "Prefers e-mail: ana@example.org",
    "Present ideas:\n- a book\n- green tea\n- concert tickets",
    "100% reliable; call after 18:00",
    "Code for the gate: A_17",
    "Обича планината.\nЗвъни само вечер.",
};
const char* const kEventTexts[] = {
    "Dentist",
    "Car service",
    "Renew passport",
    "Wedding anniversary",
    "Name day",
    "Concert",
    "Pay the rent",
    "Flight to Berlin",
    "Зъболекар",
    "Годишнина",
    "Именен ден",
    "Среща с Мария",
    "Технически преглед на колата",
};
const char* const kLoanItems[] = {
    "Book \"War and Peace\"",
    "Книга „Под игото“",
    "Drill",
    "Camping tent",
    "Ladder",
    "DVD: The Godfather",
    "200 лв.",
    "50 €",
    "Board game",
    "Umbrella",
    "Лаптоп",
    "Бормашина",
    "Sleeping bag",
    "Sewing machine",
    "Кабел за колата",
};

class SampleGenerator {
public:
    explicit SampleGenerator(const QDate& today)
        : m_random(kSeed)
        , m_today(today) {}

    ColumnValues contact(int index);
    ColumnValues loan(const QList<qint64>& contactIds, const QList<qint64>& deletedIds);

private:
    int below(int bound) { return int(m_random.bounded(bound)); }
    bool chance(int percent) { return below(100) < percent; }
    template <size_t N> QString pick(const char* const (&list)[N]) {
        return QString::fromUtf8(list[below(int(N))]);
    }

    QVariant namePart(const QString& name, int emptyPercent);
    QVariant birthDate(int index);
    QVariant address(bool cyrillic);
    QVariant phone(int percent);
    QVariant notes();
    void addEvents(int index, QVariantList* timers, QVariantList* texts);
    QVariant eventTime(const QDate& date);
    QDate pastBirthday(const QDate& day);

    QRandomGenerator m_random;
    QDate m_today;
};

QVariant SampleGenerator::namePart(const QString& name, int emptyPercent) {
    if (chance(emptyPercent)) {
        // An empty part is sometimes null, sometimes an empty text; the programs treat both alike.
        return chance(50) ? QVariant() : QVariant(QString());
    }
    if (chance(1))
        return QStringLiteral("  ");
    return name;
}

QDate SampleGenerator::pastBirthday(const QDate& day) {
    int year = day.year() - 18 - below(60);
    while (!QDate::isValid(year, day.month(), day.day()))
        --year; // 29 February needs a leap year
    return QDate(year, day.month(), day.day());
}

QVariant SampleGenerator::birthDate(int index) {
    const int slot = index % kDueBlock;
    if (slot < kDueDays)
        return store::datetime::fromDate(pastBirthday(m_today.addDays(slot)));
    if (chance(12))
        return QVariant();
    const QDate newYear(1935 + below(78), 1, 1);
    return store::datetime::fromDate(newYear.addDays(below(newYear.daysInYear())));
}

QVariant SampleGenerator::address(bool cyrillic) {
    if (chance(30))
        return QVariant();
    QStringList lines = (cyrillic ? pick(kCyrillicAddresses) : pick(kLatinAddresses)).split('\n');
    if (chance(60))
        lines.removeLast();
    return lines.join('\n');
}

QVariant SampleGenerator::phone(int percent) {
    if (!chance(percent))
        return QVariant();
    switch (below(3)) {
    case 0:
        return QStringLiteral("+359 88 %1 %2")
            .arg(below(1000), 3, 10, QChar('0'))
            .arg(below(10000), 4, 10, QChar('0'));
    case 1:
        return QStringLiteral("02 %1 %2")
            .arg(below(1000), 3, 10, QChar('0'))
            .arg(below(10000), 4, 10, QChar('0'));
    default:
        return QStringLiteral("+44 20 7946 %1").arg(below(10000), 4, 10, QChar('0'));
    }
}

QVariant SampleGenerator::notes() {
    return chance(40) ? QVariant(pick(kNotes)) : QVariant();
}

QVariant SampleGenerator::eventTime(const QDate& date) {
    if (!chance(40))
        return store::datetime::fromDate(date);
    const QTime time(8 + below(14), 15 * below(4));
    return store::datetime::fromDateTime(QDateTime(date, time));
}

void SampleGenerator::addEvents(int index, QVariantList* timers, QVariantList* texts) {
    const int roll = below(100);
    int count = roll < 45 ? 0 : roll < 70 ? 1 : roll < 85 ? 2 : roll < 95 ? 3 : 4;
    const int slot = index % kDueBlock - kDueDays;
    const bool due = slot >= 0 && slot < kDueDays;
    count = qMax(count, due ? 1 : 0);
    // Now and then the events start in the second slot, leaving the first one unset.
    const int first = count < 4 && chance(15) ? 1 : 0;
    for (int i = 0; i < count; ++i) {
        const QDate date =
            due && i == 0 ? m_today.addDays(slot) : m_today.addDays(below(8 * 365) - 5 * 365);
        (*timers)[first + i] = eventTime(date);
        (*texts)[first + i] = chance(95) ? QVariant(pick(kEventTexts)) : QVariant();
    }
}

ColumnValues SampleGenerator::contact(int index) {
    const int script = below(100);
    const bool cyrillic = script < 35;
    const bool mixed = script >= 35 && script < 40;
    const QString first = cyrillic ? pick(kCyrillicFirst) : pick(kLatinFirst);
    const QString second = cyrillic ? pick(kCyrillicSecond) : pick(kLatinSecond);
    QString last = cyrillic || mixed ? pick(kCyrillicLast) : pick(kLatinLast);
    if (chance(1))
        last = QString::fromUtf8(kLongLastName);

    QVariantList timers(store::schema::kEventCount);
    QVariantList texts(store::schema::kEventCount);
    // In this order, which is the order of the draws; status, unused by the programs, stays null.
    ColumnValues row{{QStringLiteral("ime"), namePart(first, 4)},
                     {QStringLiteral("prezime"), namePart(second, 25)},
                     {QStringLiteral("familia"), namePart(last, 6)},
                     {QStringLiteral("rd"), birthDate(index)},
                     {QStringLiteral("other"), notes()},
                     {QStringLiteral("adres"), address(cyrillic)},
                     {QStringLiteral("tel"), phone(75)},
                     {QStringLiteral("tel1"), phone(35)},
                     {QStringLiteral("tel2"), phone(10)}};
    addEvents(index, &timers, &texts);
    for (int i = 0; i < store::schema::kEventCount; ++i) {
        row.append({QStringLiteral("timer%1").arg(i + 1), timers.at(i)});
        row.append({QStringLiteral("ts%1").arg(i + 1), texts.at(i)});
    }
    return row;
}

ColumnValues SampleGenerator::loan(const QList<qint64>& contactIds,
                                   const QList<qint64>& deletedIds) {
    const QDate lent = m_today.addDays(-below(1500));
    const QVariant what = chance(3) ? QVariant() : QVariant(pick(kLoanItems));
    const QVariant lentOn = chance(95) ? QVariant(store::datetime::fromDate(lent)) : QVariant();
    const QVariant dueBack =
        chance(60) ? QVariant(store::datetime::fromDate(lent.addDays(7 + below(114)))) : QVariant();
    // A few loans still name a contact that was deleted after the loan was written down.
    const QList<qint64>& clients = !deletedIds.isEmpty() && chance(3) ? deletedIds : contactIds;
    return {{QStringLiteral("what"), what},
            {QStringLiteral("date_zaem"), lentOn},
            {QStringLiteral("date_back"), dueBack},
            {QStringLiteral("client_ID"), clients.at(below(int(clients.size())))}};
}

// Writes the rows of one table; its INSERT names the columns of the first row.
class RowWriter {
public:
    RowWriter(store::Connection& connection, const char* table)
        : m_connection(connection)
        , m_table(QLatin1String(table)) {}

    qint64 insert(const ColumnValues& row) {
        QStringList columns;
        QVariantList values;
        for (const auto& [column, value] : row) {
            columns << column;
            values << value;
        }
        if (!m_insert)
            m_insert = std::make_unique<store::Statement>(
                m_connection, store::schema::insertSql(m_table, columns), m_table);
        m_insert->run(values);
        return m_connection.lastInsertRowId();
    }

private:
    store::Connection& m_connection;
    QString m_table;
    std::unique_ptr<store::Statement> m_insert;
};

} // namespace

SampleCounts fillSample(store::Connection& connection, int contactCount, const QDate& today) {
    SampleGenerator generator(today);
    QList<qint64> contactIds;
    QList<qint64> deletedIds;
    contactIds.reserve(contactCount);

    store::Transaction transaction(connection);
    {
        RowWriter contacts(connection, store::schema::kContactsTable);
        for (int i = 0; i < contactCount; ++i) {
            contactIds.append(contacts.insert(generator.contact(i)));
            if (i % kDeletedEvery == kDeletedEvery - 1)
                deletedIds.append(contacts.insert(generator.contact(contactCount + i)));
        }
    }
    {
        const QString table = QLatin1String(store::schema::kContactsTable);
        store::Statement remove(connection,
                                store::schema::deleteSql(table, QStringLiteral("id = ?")), table);
        for (const qint64 id : deletedIds)
            remove.run({id});
    }
    const int loanCount = contactIds.isEmpty() ? 0 : contactCount;
    {
        RowWriter loans(connection, store::schema::kLoansTable);
        for (int i = 0; i < loanCount; ++i)
            loans.insert(generator.loan(contactIds, deletedIds));
    }
    transaction.commit();
    return {contactCount, loanCount};
}

} // namespace contactdb
