// Figures for the contact store over 100,000 contacts and 100,000 loans: opening both tables
// beside the sqlcipher shell reading the same tables, the event scan with nothing due, a search
// as the Filters window runs it, name lookups, and peak memory. Prints; asserts nothing.
//
//   bench_store [contacts]
#include "Clock.h"
#include "Connection.h"
#include "DateTime.h"
#include "EventScan.h"
#include "FullName.h"
#include "Query.h"
#include "Schema.h"
#include "Statement.h"
#include "Table.h"
#include "Transaction.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

using namespace store;

namespace {

constexpr char kPassword[] = "bench-password";

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class Generator {
public:
    explicit Generator(const QDate& today)
        : m_today(today) {}

    QString pick(const QStringList& words) { return words.at(int(m_random.bounded(words.size()))); }
    bool chance(int percent) { return int(m_random.bounded(100)) < percent; }
    int number(int low, int high) { return low + int(m_random.bounded(high - low + 1)); }

    QString digits(int count) {
        QString text;
        for (int i = 0; i < count; ++i)
            text += QChar(u'0' + number(0, 9));
        return text;
    }

    // A birth date whose day and month are not due today, tomorrow or the day after.
    double birthDate() {
        QDate date(number(1940, 2012), number(1, 12), number(1, 28));
        for (int i = 0; i < 3; ++i) {
            const QDate due = m_today.addDays(i);
            if (date.day() == due.day() && date.month() == due.month())
                date = date.addDays(5);
        }
        return datetime::fromDate(date);
    }

    // Events in past years, so that none is due.
    double pastDate() {
        return datetime::fromDate(
            QDate(number(1995, m_today.year() - 1), number(1, 12), number(1, 28)));
    }

private:
    QDate m_today;
    QRandomGenerator m_random{20261224};
};

const QStringList kFirst = {"Ana",   "Maria", "Ivan",   "Georgi", "Elena", "Petar",   "Анна",
                            "Мария", "Иван",  "Георги", "Елена",  "Петър", "Nikolay", "Desislava"};
const QStringList kLast = {"Petrova", "Ivanov",    "Georgieva", "Dimitrov",    "Петрова",
                           "Иванов",  "Георгиева", "Димитров",  "Kostadinova", "Todorov"};
const QStringList kStreets = {"ul. Vitosha",       "bul. Tsar Osvoboditel", "ул. Шипка",
                              "ул. Граф Игнатиев", "Hauptstraße",           "Rue de la Paix"};
const QStringList kTowns = {"Sofia", "Plovdiv", "Варна", "Бургас", "Wien", "Paris"};
const QStringList kEvents = {"Dentist", "Car insurance",       "Годишнина",       "Concert",
                             "Exam",    "Рожден ден на Мария", "Passport renewal"};
const QStringList kThings = {"Book: War and Peace", "Drill",  "Камера",           "Tent",
                             "DVD collection",      "Ladder", "Книга: Под игото", "Bicycle pump"};

void insertAll(Connection& connection, const QString& sql, int rows,
               const std::function<QVariantList()>& row) {
    Statement insert(connection, sql, QStringLiteral("bench"));
    for (int i = 0; i < rows; ++i)
        insert.run(row());
}

void fill(const QString& path, int contacts) {
    Connection connection(QStringLiteral("bench"));
    connection.open(path, QLatin1String(kPassword));
    Generator g(QDate::currentDate());
    Transaction transaction(connection);
    insertAll(
        connection, schema::insertSql(schema::kContactsTable, schema::contactColumns()), contacts,
        [&g] {
            const bool hasEvent = g.chance(40);
            return QVariantList{
                g.pick(kFirst),
                g.chance(50) ? QVariant(g.pick(kFirst)) : QVariant(),
                g.pick(kLast),
                g.chance(85) ? QVariant(g.birthDate()) : QVariant(),
                g.chance(30) ? QVariant(QStringLiteral("Met at the conference in %1; "
                                                       "likes jazz.")
                                            .arg(g.pick(kTowns)))
                             : QVariant(),
                QStringLiteral("%1 %2\n%3 %4")
                    .arg(g.pick(kStreets))
                    .arg(g.number(1, 200))
                    .arg(g.number(1000, 9999))
                    .arg(g.pick(kTowns)),
                QStringLiteral("+359 88 ") + g.digits(7),
                g.chance(30) ? QVariant(QStringLiteral("02 ") + g.digits(7)) : QVariant(),
                QVariant(),
                hasEvent ? QVariant(g.pastDate()) : QVariant(),
                g.chance(10) ? QVariant(g.pastDate()) : QVariant(),
                QVariant(),
                QVariant(),
                hasEvent ? QVariant(g.pick(kEvents)) : QVariant(),
                QVariant(),
                QVariant(),
                QVariant(),
                QVariant(), // status
            };
        });
    insertAll(connection, schema::insertSql(schema::kLoansTable, schema::loanColumns()), contacts,
              [&g, contacts] {
                  return QVariantList{g.pick(kThings), g.pastDate(),
                                      g.chance(50) ? QVariant(g.pastDate()) : QVariant(),
                                      g.number(1, contacts)};
              });
    transaction.commit();
    connection.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

struct Opened {
    std::unique_ptr<Connection> connection;
    std::unique_ptr<Table> contacts;
    std::unique_ptr<Table> loans;
};

Opened openStore(const QString& path) {
    Opened opened;
    opened.connection = std::make_unique<Connection>(QStringLiteral("ADOConnection1"));
    opened.connection->open(path, QLatin1String(kPassword));
    opened.contacts = std::make_unique<Table>(QStringLiteral("tbldanni"), opened.connection.get(),
                                              QLatin1String(schema::kContactsTable),
                                              schema::trelvoContactFields());
    opened.contacts->setOnCalcFields(calculateFullName);
    opened.contacts->Open();
    opened.loans =
        std::make_unique<Table>(QStringLiteral("tblzaemi"), opened.connection.get(),
                                QLatin1String(schema::kLoansTable), schema::loanColumns());
    opened.loans->Open();
    return opened;
}

double shellReadMs(const QString& path) {
    QProcess shell;
    shell.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    shell.start(QStringLiteral("sqlcipher"),
                {QStringLiteral("-cmd"), QStringLiteral("PRAGMA key='%1'").arg(kPassword),
                 QStringLiteral("-cmd"), QStringLiteral("PRAGMA cipher_compatibility = 3"), path,
                 QStringLiteral("select * from danni; select * from zaemi;")});
    if (!shell.waitForFinished(120000) || shell.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

template <typename F> double bestMs(int runs, F&& run) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int contacts = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 100000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QLatin1String(schema::kDatabaseFileName));
    schema::createDatabase(path, QLatin1String(kPassword));

    QElapsedTimer timer;
    timer.start();
    fill(path, contacts);
    std::printf("data: %d contacts and %d loans written in %.0f ms\n", contacts, contacts,
                double(timer.elapsed()));

    const long before = peakKilobytes();
    Opened opened;
    const double firstOpen = bestMs(1, [&] { opened = openStore(path); });
    const long peak = peakKilobytes() - before;
    const double storeOpen = std::min(firstOpen, bestMs(2, [&] { openStore(path); }));
    const double shell =
        std::min(shellReadMs(path), std::min(shellReadMs(path), shellReadMs(path)));
    std::printf("open both tables: store %.1f ms, sqlcipher shell %.1f ms, ratio %.2f "
                "(target <= 1.5)\n",
                storeOpen, shell, shell > 0 ? storeOpen / shell : 0.0);
    std::printf("peak memory of the open: %.1f MB, %.0f bytes per contact (target < 1024)\n",
                double(peak) / 1024.0, double(peak) * 1024.0 / contacts);

    int alerts = 0;
    const double scan = bestMs(3, [&] {
        runEventScan(*opened.contacts, {}, Clock::system(),
                     [&alerts](const QString&) { ++alerts; });
    });
    std::printf("event scan: %.1f ms, %.3f us per contact (target < 1), %d alerts\n", scan,
                scan * 1000.0 / contacts, alerts);

    Query query(QStringLiteral("qry"), opened.connection.get(),
                {{QStringLiteral("id"), FieldType::Integer}});
    const QString search = QStringLiteral("SELECT id FROM %1 WHERE contains_ci_any(:p, %2)")
                               .arg(QLatin1String(schema::kContactsTable),
                                    schema::searchedContactColumns().join(QStringLiteral(", ")));
    int found = 0;
    for (const QString& part : {QStringLiteral("petro"), QStringLiteral("мари")}) {
        const double ms = bestMs(3, [&] {
            query.setSQL(search);
            query.setParameter(QStringLiteral("p"), part);
            query.Open();
            found = query.RecordCount();
        });
        std::printf("search '%s' over %d contacts x 8 fields: %.1f ms, %d found (budget < 50)\n",
                    qPrintable(part), contacts, ms, found);
    }

    int named = 0;
    const double lookups = bestMs(1, [&] {
        for (int id = 1; id <= contacts; ++id)
            named += opened.contacts->Lookup(QStringLiteral("id"), id, QStringLiteral("fullnames"))
                         .isValid();
    });
    std::printf("lookup of %d names by id: %.1f ms\n", named, lookups);
    return 0;
}
