// contactdb sync and the calendar folder export with a real CardDAV and CalDAV server: Radicale
// on 127.0.0.1, a free port and a storage folder of the test's own, reached through vdirsyncer
// as a user sets it up, and by HTTP as a phone would. Skipped when Radicale, vdirsyncer or khal
// is missing (scripts/install-deps installs them).

#include "FileContents.h"
#include "ProgramRun.h"

#include "Connection.h"
#include "DateTime.h"
#include "Statement.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr char kPassword[] = "carddav-test-password";
const QByteArray kUser("user");

quint16 freePort() {
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

} // namespace

class tst_tools_carddav : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void contactsGoBothWaysThroughTheServer();
    void birthdaysReachTheServersCalendarAndKhalShowsThem();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    QString collection(const QString& name) const {
        return m_storage.filePath(QStringLiteral("collection-root/user/") + name);
    }
    void makeCollection(const QString& name, const QByteArray& props) const;
    void writeVdirsyncerConfig() const;
    ProgramRun contactdb(const QStringList& arguments) const;
    QString vdirsyncer(const QStringList& arguments) const;
    void syncAll(const QString& expectedSummary) const;
    void execute(const QString& sql) const;
    QVariant value(const QString& sql) const;
    QString serverItemWith(const QByteArray& needle) const;
    void send(const QByteArray& verb, const QString& item, const QByteArray& body = {});

    QString m_radicale;
    QString m_vdirsyncer;
    QString m_khal;
    QTemporaryDir m_storage;
    QProcess m_server;
    quint16 m_port = 0;
    QNetworkAccessManager m_network;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_tools_carddav::initTestCase() {
    m_radicale = QStandardPaths::findExecutable(QStringLiteral("radicale"));
    m_vdirsyncer = QStandardPaths::findExecutable(QStringLiteral("vdirsyncer"));
    m_khal = QStandardPaths::findExecutable(QStringLiteral("khal"));
    if (m_radicale.isEmpty() || m_vdirsyncer.isEmpty() || m_khal.isEmpty())
        QSKIP("radicale, vdirsyncer or khal is not installed (scripts/install-deps installs them)");
    QVERIFY(m_storage.isValid());
    m_port = freePort();
    QVERIFY(m_port != 0);
    // No configuration file of the machine's, no authentication, only the loopback address.
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start(m_radicale,
                   {"--config", "", "--server-hosts", QStringLiteral("127.0.0.1:%1").arg(m_port),
                    "--storage-filesystem-folder", m_storage.path(), "--auth-type", "none",
                    "--logging-level", "warning"});
    QVERIFY(m_server.waitForStarted());
    bool listening = false;
    for (int attempt = 0; attempt < 100 && !listening; ++attempt) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        listening = probe.waitForConnected(100);
        if (!listening)
            QTest::qWait(100);
    }
    QVERIFY2(listening, "radicale does not answer");
    m_network.setProxy(QNetworkProxy::NoProxy);
}

void tst_tools_carddav::cleanupTestCase() {
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        m_server.waitForFinished();
    }
}

void tst_tools_carddav::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath("home") && QDir(m_dir->path()).mkpath("cards") &&
            QDir(m_dir->path()).mkpath("calendar") && QDir(m_dir->path()).mkpath("check"));
    QDir(collection({})).removeRecursively();
    makeCollection("contacts", R"({"tag": "VADDRESSBOOK"})");
    makeCollection("calendar",
                   R"({"tag": "VCALENDAR", "C:supported-calendar-component-set": "VEVENT,VTODO"})");
    writeVdirsyncerConfig();
    vdirsyncer({"discover"});
    const ProgramRun created = contactdb({"create", "--sample", "200"});
    QVERIFY2(created.exitCode == 0, qPrintable(created.err));
}

void tst_tools_carddav::cleanup() {
    m_dir.reset();
}

void tst_tools_carddav::makeCollection(const QString& name, const QByteArray& props) const {
    QVERIFY(QDir().mkpath(collection(name)));
    writeWholeFile(collection(name) + "/.Radicale.props", props);
}

// The configuration of the README's section on sync, with this server and these folders.
void tst_tools_carddav::writeVdirsyncerConfig() const {
    const QString server = QStringLiteral("http://127.0.0.1:%1/user/").arg(m_port);
    QByteArray config = "[general]\nstatus_path = \"" + path("status/").toUtf8() + "\"\n";
    const auto pair = [&](const char* name, const char* local, const char* kind,
                          const char* extension, const char* remote) {
        config += QStringLiteral("\n[pair %1]\na = \"%1_local\"\nb = \"%1_server\"\n"
                                 "collections = null\n"
                                 "\n[storage %1_local]\ntype = \"filesystem\"\npath = \"%2\"\n"
                                 "fileext = \"%3\"\n"
                                 "\n[storage %1_server]\ntype = \"%4\"\nurl = \"%5\"\n"
                                 "username = \"user\"\npassword = \"unused\"\n")
                      .arg(QLatin1String(name), path(QLatin1String(local)) + '/',
                           QLatin1String(extension), QLatin1String(kind),
                           server + QLatin1String(remote) + '/')
                      .toUtf8();
    };
    pair("contacts", "cards", "carddav", ".vcf", "contacts");
    pair("calendar", "calendar", "caldav", ".ics", "calendar");
    // What another device of the user sees of the calendar.
    pair("check", "check", "caldav", ".ics", "calendar");
    writeWholeFile(path("vdirsyncer.conf"), config);
}

ProgramRun tst_tools_carddav::contactdb(const QStringList& arguments) const {
    return runProgram(QStringLiteral(CONTACTDB_PATH), arguments, m_dir->path(),
                      isolatedEnvironment(path("home"), QString::fromLatin1(kPassword)));
}

QString tst_tools_carddav::vdirsyncer(const QStringList& arguments) const {
    QProcessEnvironment environment =
        isolatedEnvironment(path("home"), QString::fromLatin1(kPassword));
    environment.insert("VDIRSYNCER_CONFIG", path("vdirsyncer.conf"));
    for (const char* proxy :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        environment.remove(QLatin1String(proxy));
    const ProgramRun run = runProgram(m_vdirsyncer, arguments, m_dir->path(), environment);
    if (run.exitCode != 0)
        qWarning("vdirsyncer %s: %s", qPrintable(arguments.join(' ')), qPrintable(run.err));
    return run.exitCode == 0 ? run.err + QString::fromUtf8(run.out) : QStringLiteral("failed");
}

// vdirsyncer, contactdb sync, and vdirsyncer again: what a timer runs.
void tst_tools_carddav::syncAll(const QString& expectedSummary) const {
    QVERIFY(vdirsyncer({"sync", "contacts"}) != QLatin1String("failed"));
    const ProgramRun run = contactdb({"sync", "cards"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.endsWith(("sync: " + expectedSummary + "\n").toUtf8()), run.out);
    QVERIFY(vdirsyncer({"sync", "contacts"}) != QLatin1String("failed"));
}

void tst_tools_carddav::execute(const QString& sql) const {
    store::Connection connection(QStringLiteral("test"));
    connection.open(path("4rd.mdb"), QString::fromLatin1(kPassword));
    connection.execute(sql);
}

QVariant tst_tools_carddav::value(const QString& sql) const {
    store::Connection connection(QStringLiteral("test"));
    connection.open(path("4rd.mdb"), QString::fromLatin1(kPassword));
    store::Statement select(connection, sql, QStringLiteral("test"));
    return select.step() ? select.column(0) : QVariant();
}

// The name of the server's item whose text holds needle; empty when none does.
QString tst_tools_carddav::serverItemWith(const QByteArray& needle) const {
    const QDir dir(collection("contacts"));
    for (const QString& name : dir.entryList({"*.vcf"}, QDir::Files, QDir::Name))
        if (contentsOf(dir.filePath(name)).contains(needle))
            return name;
    return QString();
}

// A request of a phone's; the server must take it (201 for a new item, 204 or 200 otherwise).
void tst_tools_carddav::send(const QByteArray& verb, const QString& item, const QByteArray& body) {
    QNetworkRequest request(
        QUrl(QStringLiteral("http://127.0.0.1:%1/user/contacts/%2").arg(m_port).arg(item)));
    request.setRawHeader("Authorization", "Basic " + QByteArray(kUser + ":unused").toBase64());
    request.setHeader(QNetworkRequest::ContentTypeHeader, "text/vcard; charset=utf-8");
    QNetworkReply* reply = m_network.sendCustomRequest(request, verb, body);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    QVERIFY2(
        status >= 200 && status < 300,
        qPrintable(QStringLiteral("%1 %2: %3").arg(QString::fromLatin1(verb), item).arg(status)));
}

void tst_tools_carddav::contactsGoBothWaysThroughTheServer() {
    const QString noLoans = "SELECT id FROM danni WHERE id NOT IN (SELECT client_ID FROM zaemi) "
                            "ORDER BY id LIMIT 1 OFFSET %1";
    for (int i = 0; i < 4; ++i) {
        execute(QStringLiteral("UPDATE danni SET tel = 'mark%1' WHERE id = (%2)")
                    .arg(i)
                    .arg(noLoans.arg(i)));
    }
    syncAll("to the folder 200 added, 0 changed, 0 deleted; to the file 0 added, 0 changed, 0 "
            "deleted; 0 conflicts, 0 kept");
    QCOMPARE(QDir(collection("contacts")).entryList({"*.vcf"}, QDir::Files).size(), 200);

    // The phone adds a card with what we have no column for, changes one and deletes one.
    const QByteArray photo = QByteArray(2000, '\x7f').toBase64();
    QByteArray phoneCard = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:phone-card-1\r\nN:FromPhone;Ana;;;"
                           "\r\nFN:Ana FromPhone\r\nTEL;TYPE=cell:0700 1\r\n"
                           "EMAIL;TYPE=home:ana@example.org\r\nPHOTO;ENCODING=b;TYPE=JPEG:";
    for (qsizetype i = 0; i < photo.size(); i += 70)
        phoneCard += (i == 0 ? "" : " ") + photo.mid(i, 70) + "\r\n";
    phoneCard += "END:VCARD\r\n";
    send("PUT", "phone-card-1.vcf", phoneCard);
    const QString changed = serverItemWith("TEL:mark0\r\n");
    QByteArray card = contentsOf(collection("contacts/" + changed));
    card.replace("TEL:mark0", "TEL:changed on the phone");
    send("PUT", changed, card);
    send("DELETE", serverItemWith("TEL:mark1\r\n"));

    syncAll("to the folder 0 added, 0 changed, 0 deleted; to the file 1 added, 1 changed, 1 "
            "deleted; 0 conflicts, 0 kept");
    QCOMPARE(value("SELECT count(*) FROM danni").toInt(), 200);
    QCOMPARE(value("SELECT tel FROM danni WHERE familia = 'FromPhone'").toString(),
             QStringLiteral("0700 1"));
    QCOMPARE(value("SELECT count(*) FROM danni WHERE tel = 'changed on the phone'").toInt(), 1);
    QCOMPARE(value("SELECT count(*) FROM danni WHERE tel = 'mark1'").toInt(), 0);

    // The file adds, changes (also the phone's card) and deletes; the server follows.
    execute("INSERT INTO danni (ime, familia) VALUES ('Boris', 'FromFile')");
    execute("UPDATE danni SET tel = 'changed in the file' WHERE tel = 'mark2'");
    execute("UPDATE danni SET tel = '0700 2' WHERE familia = 'FromPhone'");
    execute("DELETE FROM danni WHERE tel = 'mark3'");
    syncAll("to the folder 1 added, 2 changed, 1 deleted; to the file 0 added, 0 changed, 0 "
            "deleted; 0 conflicts, 0 kept");
    QVERIFY(!serverItemWith("N:FromFile;Boris;").isEmpty());
    QVERIFY(!serverItemWith("TEL:changed in the file\r\n").isEmpty());
    QVERIFY(serverItemWith("TEL:mark3\r\n").isEmpty());
    QCOMPARE(QDir(collection("contacts")).entryList({"*.vcf"}, QDir::Files).size(), 200);
    // The phone's card keeps its UID, e-mail address and photo, with the new number.
    const QByteArray phoneOnServer = contentsOf(collection("contacts/phone-card-1.vcf"));
    QVERIFY2(phoneOnServer.contains("TEL:0700 2\r\n"), phoneOnServer);
    QVERIFY(phoneOnServer.contains("UID:phone-card-1\r\n"));
    QVERIFY(phoneOnServer.contains("EMAIL;TYPE=home:ana@example.org\r\n"));
    // The server keeps the card in its own form, the photo on one line.
    QByteArray unfolded = phoneOnServer;
    unfolded.replace("\r\n ", "");
    QVERIFY(unfolded.contains("PHOTO;ENCODING=b;TYPE=JPEG:" + photo + "\r\n"));

    // Both change one contact: the file's version wins, the phone's is kept in the notes.
    const QString both = serverItemWith("TEL:changed in the file\r\n");
    card = contentsOf(collection("contacts/" + both));
    card.replace("TEL:changed in the file", "TEL:the phone's number");
    send("PUT", both, card);
    execute("UPDATE danni SET tel = 'the file''s number' WHERE tel = 'changed in the file'");
    syncAll("to the folder 0 added, 0 changed, 0 deleted; to the file 0 added, 0 changed, 0 "
            "deleted; 1 conflicts, 0 kept");
    const QByteArray resolved = contentsOf(collection("contacts/" + both));
    QVERIFY2(resolved.contains("TEL:the file's number\r\n"), resolved);
    QVERIFY2(resolved.contains("tel: the phone's number"), resolved);
    QVERIFY(value("SELECT other FROM danni WHERE tel = 'the file''s number'")
                .toString()
                .contains("tel: the phone's number"));

    // Nothing changed: nothing moves on either side.
    QStringList before;
    const QDir server(collection("contacts"));
    for (const QString& name : server.entryList({"*.vcf"}, QDir::Files, QDir::Name)) {
        before.append(name +
                      QFileInfo(server.filePath(name)).lastModified().toString(Qt::ISODateWithMs));
    }
    const QByteArray file = contactdb({"export", "--format", "csv"}).out;
    syncAll("to the folder 0 added, 0 changed, 0 deleted; to the file 0 added, 0 changed, 0 "
            "deleted; 0 conflicts, 0 kept");
    QStringList after;
    for (const QString& name : server.entryList({"*.vcf"}, QDir::Files, QDir::Name)) {
        after.append(name +
                     QFileInfo(server.filePath(name)).lastModified().toString(Qt::ISODateWithMs));
    }
    QCOMPARE(after, before);
    QCOMPARE(contactdb({"export", "--format", "csv"}).out, file);
}

void tst_tools_carddav::birthdaysReachTheServersCalendarAndKhalShowsThem() {
    const QDate today = QDate::currentDate();
    execute(
        QStringLiteral(
            "UPDATE danni SET ime = 'Todays', prezime = '', familia = 'Birthday', rd = %1 WHERE "
            "id = 1")
            .arg(store::datetime::fromDate(QDate(1980, today.month(), today.day()))));
    const ProgramRun exported = contactdb({"export", "--format", "ics", "--output", "calendar/"});
    QVERIFY2(exported.exitCode == 0, qPrintable(exported.err));
    QVERIFY(vdirsyncer({"sync", "calendar"}) != QLatin1String("failed"));
    const int items = int(QDir(path("calendar")).entryList({"*.ics"}, QDir::Files).size());
    QVERIFY(items > 200);
    QCOMPARE(QDir(collection("calendar")).entryList({"*.ics"}, QDir::Files).size(), items);

    // Another device of the user's takes the server's calendar, and khal shows it.
    QVERIFY(vdirsyncer({"sync", "check"}) != QLatin1String("failed"));
    writeWholeFile(path("khal.conf"), "[calendars]\n[[server]]\npath = " + path("check/").toUtf8() +
                                          "\ntype = calendar\n[locale]\ntimeformat = %H:%M\n"
                                          "dateformat = %Y-%m-%d\nlongdateformat = %Y-%m-%d\n"
                                          "datetimeformat = %Y-%m-%d %H:%M\n"
                                          "longdatetimeformat = %Y-%m-%d %H:%M\n");
    const ProgramRun khal =
        runProgram(m_khal, {"-c", path("khal.conf"), "list", "today", "1d"}, m_dir->path(),
                   isolatedEnvironment(path("home"), QString::fromLatin1(kPassword)));
    QVERIFY2(khal.exitCode == 0, qPrintable(khal.err));
    QVERIFY2(khal.out.contains("Birthday: Todays Birthday"), khal.out);

    // A re-export of unchanged data changes no byte, so vdirsyncer has nothing to upload.
    QCOMPARE(contactdb({"export", "--format", "ics", "--output", "calendar/"}).exitCode, 0);
    const QString again = vdirsyncer({"sync", "calendar"});
    QVERIFY2(!again.contains("Copying") && again != QLatin1String("failed"), qPrintable(again));
    // A removed birthday is removed from the server.
    execute("UPDATE danni SET rd = NULL WHERE id = 1");
    QCOMPARE(contactdb({"export", "--format", "ics", "--output", "calendar/"}).exitCode, 0);
    QVERIFY(vdirsyncer({"sync", "calendar"}) != QLatin1String("failed"));
    QCOMPARE(QDir(collection("calendar")).entryList({"*.ics"}, QDir::Files).size(), items - 1);
}

QTEST_MAIN(tst_tools_carddav)
#include "tst_tools_carddav.moc"
