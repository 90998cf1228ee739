// Our exports read by the programs users read them with: khard and abook for vCard, Python's
// vobject for vCard, Python's icalendar for iCalendar.

#include "ProgramRun.h"

#include "ContactRecord.h"
#include "ContactTable.h"
#include "ContactUid.h"
#include "DateText.h"
#include "Exporter.h"
#include "ICalendar.h"
#include "VCard.h"

#include "Connection.h"
#include "DateTime.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using exchange::ContactRecord;

namespace {

constexpr char kPassword[] = "readers-test-password";
constexpr char kPython[] = "/usr/bin/python3"; // Debian's, where python3-vobject installs
constexpr int kParallelRuns = 8;

// Cards beyond the sample's variety: a birthday without a year, 29 February, a name in one
// part, no name at all, every phone, a note of several lines.
const char kExtraCards[] =
    "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Rossi;Lukas;;;\r\nBDAY:--0412\r\nTEL:111\r\nTEL:222\r\n"
    "TEL:333\r\nNOTE:first line\\nsecond\\, with a comma\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Leap;Day;;;\r\nBDAY:19880229\r\nADR:;;1 Main St;Town;;;\r\n"
    "END:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Smith;;;;\r\nTEL:0700\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:4.0\r\nN:;;;;\r\nTEL:0800\r\nEND:VCARD\r\n";

QString dateText(double days) {
    return exchange::datetext::formatDate(days, exchange::datetext::Style::Extended);
}

QStringList linesOf(const QString& text) {
    QStringList lines;
    for (const QString& line : text.split('\n'))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines;
}

QList<QJsonObject> jsonLines(const QByteArray& output) {
    QList<QJsonObject> objects;
    for (const QByteArray& line : output.split('\n'))
        if (!line.isEmpty())
            objects << QJsonDocument::fromJson(line).object();
    return objects;
}

// The [N] sections of abook's own format, key=value, as bytes: abook cuts long values at a
// byte count, also inside a character.
QList<QMap<QByteArray, QByteArray>> abookEntries(const QByteArray& text) {
    QList<QMap<QByteArray, QByteArray>> entries;
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith('[') && line != "[format]") {
            entries.append(QMap<QByteArray, QByteArray>());
        } else if (!entries.isEmpty() && line.contains('=')) {
            const qsizetype equals = line.indexOf('=');
            entries.last().insert(line.left(equals), line.mid(equals + 1));
        }
    }
    return entries;
}

// abook keeps a value as the card writes it (escapes and all) and cuts it after 80 bytes.
QString abookDifference(const QByteArray& shown, const QString& ours) {
    constexpr qsizetype kAbookFieldBytes = 80;
    const QByteArray written = exchange::escapedText(ours);
    const bool whole = shown == written;
    const bool cut = shown.size() == kAbookFieldBytes && written.startsWith(shown);
    return whole || cut
               ? QString()
               : QStringLiteral("abook has \"%1\" for \"%2\"").arg(QString::fromUtf8(shown), ours);
}

// The phones that are set, in column order, as every card lists them.
QStringList phonesOf(const ContactRecord& r) {
    QStringList phones;
    for (const QString& phone : {r.tel, r.tel1, r.tel2})
        if (!phone.isEmpty())
            phones << phone;
    return phones;
}

} // namespace

class tst_tools_readers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void khardListsAndShowsEveryContact();
    void abookConvertsEveryContact();
    void vobjectParsesEveryCard_data();
    void vobjectParsesEveryCard();
    void icalendarHasAYearlyRuleOnEveryBirthday();
    void exportsReadInPiecesEqualOneRead_data();
    void exportsReadInPiecesEqualOneRead();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    ProgramRun contactdb(const QStringList& arguments) const;
    QList<ProgramRun> runAll(const QString& program, const QList<QStringList>& argumentLists) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QProcessEnvironment m_environment;
    QList<ContactRecord> m_contacts;
};

ProgramRun tst_tools_readers::contactdb(const QStringList& arguments) const {
    return runProgram(QStringLiteral(CONTACTDB_PATH), arguments, m_dir->path(), m_environment);
}

void tst_tools_readers::initTestCase() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_environment = isolatedEnvironment(path("home"), QString::fromLatin1(kPassword));
    QCOMPARE(contactdb({"create", "--sample", "200"}).exitCode, 0);
    QFile extra(path("extra.vcf"));
    QVERIFY(extra.open(QIODevice::WriteOnly));
    extra.write(kExtraCards);
    extra.close();
    QCOMPARE(contactdb({"import", "extra.vcf"}).exitCode, 0);
    for (const QStringList& options :
         {QStringList{"--format", "vcard", "--output", "cards/"},
          QStringList{"--format", "vcard", "--output", "all4.vcf"},
          QStringList{"--format", "vcard", "--vcard-version", "3.0", "--output", "all3.vcf"},
          QStringList{"--format", "ics", "--output", "all.ics"}}) {
        const ProgramRun run = contactdb(QStringList{"export"} + options);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    }
    store::Connection connection(QStringLiteral("check"));
    connection.open(path("4rd.mdb"), QString::fromLatin1(kPassword));
    m_contacts = exchange::contactsForExport(connection);
    QCOMPARE(m_contacts.size(), 204);
}

void tst_tools_readers::cleanupTestCase() {
    m_dir.reset();
}

QList<ProgramRun> tst_tools_readers::runAll(const QString& program,
                                            const QList<QStringList>& argumentLists) const {
    QList<ProgramRun> runs;
    for (qsizetype first = 0; first < argumentLists.size(); first += kParallelRuns) {
        std::vector<std::unique_ptr<QProcess>> processes;
        for (qsizetype i = first; i < qMin(first + kParallelRuns, argumentLists.size()); ++i) {
            processes.push_back(std::make_unique<QProcess>());
            processes.back()->setProcessEnvironment(m_environment);
            processes.back()->start(program, argumentLists.at(i));
        }
        for (const auto& process : processes) {
            ProgramRun run;
            if (process->waitForFinished(60000))
                run.exitCode = process->exitCode();
            run.out = process->readAllStandardOutput();
            run.err = QString::fromUtf8(process->readAllStandardError());
            runs << run;
        }
    }
    return runs;
}

void tst_tools_readers::khardListsAndShowsEveryContact() {
    const QString khard = QStandardPaths::findExecutable("khard");
    QVERIFY2(!khard.isEmpty(), "khard is missing; scripts/install-deps installs it");
    QFile config(path("khard.conf"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("[addressbooks]\n[[exported]]\npath = " + path("cards").toUtf8() +
                 "\n[general]\neditor = /bin/true\nmerge_editor = /bin/true\n"
                 "[contact table]\nlocalize_dates = no\n[vcard]\nskip_unparsable = no\n");
    config.close();

    const ProgramRun list =
        runAll(khard, {{"-c", config.fileName(), "list", "--parsable"}}).first();
    QVERIFY2(list.exitCode == 0, qPrintable(list.err));
    QStringList listed;
    for (const QByteArray& line : list.out.split('\n'))
        if (!line.isEmpty())
            listed << QString::fromUtf8(line.split('\t').first());
    QStringList uids;
    QList<QStringList> shows;
    for (const ContactRecord& contact : m_contacts) {
        uids << contact.uid;
        shows << QStringList{"-c", config.fileName(), "show", "uid:" + contact.uid};
    }
    listed.sort();
    uids.sort();
    QCOMPARE(listed, uids);

    const QList<ProgramRun> runs = runAll(khard, shows);
    for (qsizetype i = 0; i < m_contacts.size(); ++i) {
        const ContactRecord& contact = m_contacts.at(i);
        const QString shown = QString::fromUtf8(runs.at(i).out);
        QVERIFY2(runs.at(i).exitCode == 0, qPrintable(runs.at(i).err));
        QStringList expected{"Name: " + exchange::nameOrNone(contact.displayName())};
        if (contact.rd != 0)
            expected << "Birthday: " + dateText(contact.rd);
        expected << phonesOf(contact) << linesOf(contact.adres) << linesOf(contact.other);
        for (const QString& text : expected) {
            QVERIFY2(shown.contains(text.trimmed()),
                     qPrintable(QStringLiteral("khard shows no \"%1\":\n%2").arg(text, shown)));
        }
    }
}

void tst_tools_readers::abookConvertsEveryContact() {
    const QString abook = QStandardPaths::findExecutable("abook");
    QVERIFY2(!abook.isEmpty(), "abook is missing; scripts/install-deps installs it");
    const ProgramRun run = runAll(abook, {{"--convert", "--informat", "vcard", "--infile",
                                           path("all3.vcf"), "--outformat", "abook"}})
                               .first();
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QList<QMap<QByteArray, QByteArray>> entries = abookEntries(run.out);
    QCOMPARE(entries.size(), m_contacts.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const ContactRecord& contact = m_contacts.at(i);
        const QMap<QByteArray, QByteArray>& entry = entries.at(i);
        QCOMPARE(abookDifference(entry.value("name"), exchange::nameOrNone(contact.displayName())),
                 QString());
        QCOMPARE(abookDifference(entry.value("address"), contact.adres), QString());
        QCOMPARE(abookDifference(entry.value("notes"), contact.other), QString());
        QCOMPARE(QString::fromUtf8(entry.value("anniversary")),
                 contact.rd == 0 ? QString() : dateText(contact.rd));
        // abook has one field for a phone of no kind and keeps the last.
        const QStringList phones = phonesOf(contact);
        QCOMPARE(QString::fromUtf8(entry.value("phone")),
                 phones.isEmpty() ? QString() : phones.last());
    }
}

void tst_tools_readers::vobjectParsesEveryCard_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("basic");
    QTest::newRow("vCard 4.0") << "all4.vcf" << true;
    QTest::newRow("vCard 3.0") << "all3.vcf" << false;
}

void tst_tools_readers::vobjectParsesEveryCard() {
    QFETCH(QString, file);
    QFETCH(bool, basic);
    const ProgramRun run =
        runAll(kPython, {{QStringLiteral(READERS_DIR "/read_vcards.py"), path(file)}}).first();
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QList<QJsonObject> cards = jsonLines(run.out);
    QCOMPARE(cards.size(), m_contacts.size());
    const auto style =
        basic ? exchange::datetext::Style::Basic : exchange::datetext::Style::Extended;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const ContactRecord& contact = m_contacts.at(i);
        const QVariantMap card = cards.at(i).toVariantMap();
        QCOMPARE(card.value("uid").toString(), contact.uid);
        QCOMPARE(card.value("fn").toString(), exchange::nameOrNone(contact.displayName()));
        QCOMPARE(card.value("family").toString(), contact.familia);
        QCOMPARE(card.value("given").toString(), contact.ime);
        QCOMPARE(card.value("additional").toString(), contact.prezime);
        QCOMPARE(card.value("bday").toStringList(),
                 contact.rd == 0 ? QStringList()
                                 : QStringList{exchange::datetext::formatDate(contact.rd, style)});
        QCOMPARE(card.value("tel").toStringList(), phonesOf(contact));
        QCOMPARE(card.value("adr").toStringList(),
                 contact.adres.isEmpty() ? QStringList() : QStringList{contact.adres});
        QCOMPARE(card.value("note").toStringList(),
                 contact.other.isEmpty() ? QStringList() : QStringList{contact.other});
    }
}

void tst_tools_readers::icalendarHasAYearlyRuleOnEveryBirthday() {
    const ProgramRun run =
        runAll(kPython, {{QStringLiteral(READERS_DIR "/read_calendar.py"), path("all.ics")}})
            .first();
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QMap<QString, QVariantMap> components;
    for (const QJsonObject& component : jsonLines(run.out))
        components.insert(component.value("uid").toString(), component.toVariantMap());
    int expected = 0;
    for (const ContactRecord& contact : m_contacts) {
        if (contact.rd != 0) {
            ++expected;
            const QVariantMap birthday = components.value(contact.uid + "-birthday");
            const QDate date = store::datetime::calendarDate(contact.rd);
            const bool leapDay = date.month() == 2 && date.day() == 29;
            QStringList rule = birthday.value("rrule").toString().split(';');
            rule.sort();
            const QStringList expectedRule =
                leapDay ? QStringList{"BYMONTH=2", "BYMONTHDAY=-1", "FREQ=YEARLY"}
                        : QStringList{"FREQ=YEARLY"};
            QCOMPARE(rule, expectedRule);
            QCOMPARE(birthday.value("start").toString().mid(4), date.toString("MMdd"));
            QCOMPARE(birthday.value("summary").toString(), "Birthday: " + contact.displayName());
        }
        for (int i = 0; i < exchange::kEventCount; ++i) {
            if (contact.timers[i] != 0) {
                ++expected;
                const QVariantMap event =
                    components.value(contact.uid + QString("-event%1").arg(i + 1));
                QCOMPARE(event.value("start").toString(),
                         exchange::datetext::formatDate(contact.timers[i],
                                                        exchange::datetext::Style::Basic));
                QCOMPARE(event.value("rrule").toString(), QString());
            }
        }
    }
    int todos = 0;
    for (const QVariantMap& component : components) {
        todos += component.value("kind") == "VTODO";
        QVERIFY(component.value("kind") != "VTODO" || !component.value("due").toString().isEmpty());
    }
    QVERIFY2(todos > 50, "the sample's loans with a due date");
    QCOMPARE(components.size(), expected + todos);
}

// A file large enough to be read on several readers at once, a piece each, gives what one read
// of each whole table gives (the calendar apart from its DTSTAMP, the moment of the export).
void tst_tools_readers::exportsReadInPiecesEqualOneRead_data() {
    QTest::addColumn<QStringList>("options");
    QTest::newRow("vCard") << QStringList{"--format", "vcard"};
    QTest::newRow("CSV") << QStringList{"--format", "csv"};
    QTest::newRow("loans CSV") << QStringList{"--format", "csv", "--loans"};
    QTest::newRow("iCalendar") << QStringList{"--format", "ics"};
}

void tst_tools_readers::exportsReadInPiecesEqualOneRead() {
    QFETCH(QStringList, options);
    const QString folder = path("large");
    QDir().mkpath(folder);
    if (!QFile::exists(folder + "/4rd.mdb")) {
        const ProgramRun created = runProgram(
            QStringLiteral(CONTACTDB_PATH), {"create", "--sample", "40000"}, folder, m_environment);
        QCOMPARE(created.exitCode, 0);
    }
    store::Connection connection(QStringLiteral("check"));
    connection.open(folder + "/4rd.mdb", QString::fromLatin1(kPassword));
    const QList<ContactRecord> contacts = exchange::contactsForExport(connection);
    const QList<exchange::LoanRecord> loans = exchange::readLoans(connection);
    QByteArray expected;
    if (options.contains("vcard"))
        expected = exchange::vcardFile(contacts, exchange::VCardVersion::V4);
    else if (options.contains("--loans"))
        expected = exchange::loansCsv(loans, contacts);
    else if (options.contains("csv"))
        expected = exchange::contactsCsv(contacts);
    else
        expected =
            exchange::calendarFile(contacts, loans, exchange::ContactUids(connection.fileSalt()),
                                   QDateTime::currentDateTime());
    const ProgramRun run = runProgram(QStringLiteral(CONTACTDB_PATH),
                                      QStringList{"export"} + options, folder, m_environment);
    QCOMPARE(run.exitCode, 0);
    const auto withoutStamps = [](const QByteArray& text) {
        QList<QByteArray> lines = text.split('\n');
        lines.removeIf([](const QByteArray& line) { return line.startsWith("DTSTAMP:"); });
        return lines.join('\n');
    };
    QVERIFY(expected.size() > 2000000);
    QVERIFY(withoutStamps(run.out) == withoutStamps(expected));
}

QTEST_GUILESS_MAIN(tst_tools_readers)
#include "tst_tools_readers.moc"
