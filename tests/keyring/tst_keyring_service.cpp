// The DatabasePassword setting against a real Secret Service: gnome-keyring-daemon on the private
// session bus that dbus-run-session gives this test, with a home folder of its own, and the
// programs run as a user runs them. The keyring's unlock prompt (gcr-prompter, which the bus
// starts) shows on a virtual X display of the test's own, where the test answers it as a user
// would. Each case prints how long it took.

#include "Keyring.h"
#include "PasswordSetting.h"
#include "ProgramRun.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

constexpr char kSecretService[] = "org.freedesktop.secrets";
constexpr char kServicePath[] = "/org/freedesktop/secrets";
constexpr char kLoginCollection[] = "/org/freedesktop/secrets/collection/login";
constexpr char kMasterPassword[] = "keyring-test-master";
constexpr int kProcessTimeoutMs = 90000;
constexpr int kUnlockAfterMs = 3000;
// Far below the two minutes a locked keyring is waited for, far above a start that waits for
// nothing: a run that has not ended by then waits for the keyring.
constexpr int kStartWithoutWaitMs = 30000;
constexpr char kPromptTitle[] = "Unlock Login Keyring";
constexpr char kNoticeTitle[] = "Waiting for the desktop keyring";

// A Secret Service secret: session, parameters, value, content type.
struct Secret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

QDBusArgument& operator<<(QDBusArgument& argument, const Secret& secret) {
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Secret& secret) {
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

// Waits for the process to end; one that has not ended by then is killed.
bool endsWithin(QProcess& process, int milliseconds) {
    if (process.waitForFinished(milliseconds))
        return true;
    process.kill();
    process.waitForFinished();
    return false;
}

QDBusMessage serviceCall(const QString& interface, const QString& method) {
    return QDBusMessage::createMethodCall(QLatin1String(kSecretService),
                                          QLatin1String(kServicePath), interface, method);
}

} // namespace

Q_DECLARE_METATYPE(Secret)

class tst_keyring_service : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void filesKeepTheirOwnPasswords();
    void fileRekeyedBeforeStillOpens();
    void refusedKeyringPasswordIsNamedNotShown_data();
    void refusedKeyringPasswordIsNamedNotShown();
    void lockedKeyringWithoutEntryOpensAtOnce();
    void dismissedPromptEndsTheWaitAtOnce();
    void lockedKeyringUnlockedSoonLetsVantikStart();
    void readmeStoreLineStoresThePassword();

private:
    QString newFolder(const QString& name) const;
    ProgramRun run(const QString& program, const QStringList& arguments, const QString& folder,
                   const QByteArray& input = {}) const;
    QProcessEnvironment childEnvironment() const;
    void createFile(const QString& folder, const QString& password) const;
    void rekey(const QString& folder, const QString& newPassword) const;
    void storeForFile(const QString& folder, const QString& password) const;
    void lockLoginCollection() const;
    void unlockLoginCollection() const;
    bool loginCollectionLocked() const;
    void startDisplay();
    bool xdotool(const QStringList& arguments) const;
    bool shownOnDisplay(const QString& title) const;
    void requireDisplay() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_daemon;
    QProcess m_display;
    QString m_displayName; // empty without Xvfb and xdotool
};

void tst_keyring_service::initTestCase() {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (daemon.isEmpty())
        QSKIP("gnome-keyring-daemon is not installed (Debian package gnome-keyring)");
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("no private session bus: run this test under dbus-run-session");
    qDBusRegisterMetaType<Secret>();
    qDBusRegisterMetaType<QMap<QString, QString>>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QString home = m_dir->filePath(QStringLiteral("home"));
    const QString runtime = m_dir->filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(home));
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner));
    // The daemon, and every program started here, sees this home and never the user's.
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv(store::PasswordSetting::kName);

    // --unlock makes the login collection with this master password, unlocked.
    m_daemon.start(daemon, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                            QStringLiteral("--components=secrets")});
    QVERIFY(m_daemon.waitForStarted());
    m_daemon.write(kMasterPassword);
    m_daemon.closeWriteChannel();
    QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::sessionBus().interface()->isServiceRegistered(
                                 QLatin1String(kSecretService)),
                             20000);
    QVERIFY(store::keyring::serviceReachable());
    startDisplay();
}

void tst_keyring_service::cleanupTestCase() {
    for (QProcess* process : {&m_daemon, &m_display}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(10000))
            process->kill();
        process->waitForFinished();
    }
}

// Every case starts with the keyring as the user left it after login: unlocked.
void tst_keyring_service::init() {
    if (loginCollectionLocked())
        unlockLoginCollection();
}

// Xvfb, listening on no network, picks a free display; the bus starts the prompter with it.
void tst_keyring_service::startDisplay() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        return;
    m_display.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"),
                           QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QVERIFY(m_display.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(m_display.canReadLine(), 20000);
    m_displayName = ':' + QString::fromLatin1(m_display.readLine().trimmed());
    QDBusMessage update = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("UpdateActivationEnvironment"));
    update << QVariant::fromValue(
        QMap<QString, QString>{{QStringLiteral("DISPLAY"), m_displayName}});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(update);
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
}

void tst_keyring_service::requireDisplay() const {
    if (m_displayName.isEmpty())
        QSKIP("no Xvfb and xdotool to show and answer the keyring's prompt (scripts/install-deps)");
}

// Runs xdotool on the test's display; false when it failed or did not finish in time.
bool tst_keyring_service::xdotool(const QStringList& arguments) const {
    QProcess xdotool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_displayName);
    xdotool.setProcessEnvironment(environment);
    xdotool.start(QStringLiteral("xdotool"), arguments);
    return endsWithin(xdotool, kStartWithoutWaitMs) &&
           xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

// Waits until a window of that title (no pattern characters in it) is shown on the display.
bool tst_keyring_service::shownOnDisplay(const QString& title) const {
    return xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                    QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title});
}

QString tst_keyring_service::newFolder(const QString& name) const {
    const QString folder = m_dir->filePath(name);
    return QDir().mkpath(folder) ? folder : QString();
}

QProcessEnvironment tst_keyring_service::childEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

ProgramRun tst_keyring_service::run(const QString& program, const QStringList& arguments,
                                    const QString& folder, const QByteArray& input) const {
    return runProgram(program, arguments, folder, childEnvironment(), input);
}

void tst_keyring_service::createFile(const QString& folder, const QString& password) const {
    QProcessEnvironment environment = childEnvironment();
    environment.insert(QLatin1String(store::PasswordSetting::kName), password);
    const ProgramRun created =
        runProgram(QStringLiteral(CONTACTDB_PATH), {QStringLiteral("create")}, folder, environment);
    QVERIFY2(created.exitCode == 0, qPrintable(created.err));
}

void tst_keyring_service::rekey(const QString& folder, const QString& newPassword) const {
    const QByteArray line = newPassword.toUtf8() + '\n';
    const ProgramRun passwd =
        run(QStringLiteral(CONTACTDB_PATH), {QStringLiteral("passwd")}, folder, line + line);
    QVERIFY2(passwd.exitCode == 0, qPrintable(passwd.err));
}

// As contactdb passwd leaves it: the file's own entry holds its password.
void tst_keyring_service::storeForFile(const QString& folder, const QString& password) const {
    QString reason;
    QVERIFY2(store::PasswordSetting::storeInKeyring(folder + "/4rd.mdb", password, &reason),
             qPrintable(reason));
}

bool tst_keyring_service::loginCollectionLocked() const {
    QDBusMessage get = QDBusMessage::createMethodCall(
        QLatin1String(kSecretService), QLatin1String(kLoginCollection),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const QDBusReply<QDBusVariant> reply = QDBusConnection::sessionBus().call(get);
    return reply.isValid() && reply.value().variant().toBool();
}

void tst_keyring_service::lockLoginCollection() const {
    QDBusMessage lock =
        serviceCall(QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
    lock << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(kLoginCollection)});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(lock);
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
}

// What a user's answer to the unlock prompt does; gnome-keyring's own interface for it, since
// no prompt can be shown without a display.
void tst_keyring_service::unlockLoginCollection() const {
    QDBusMessage open = serviceCall(QStringLiteral("org.freedesktop.Secret.Service"),
                                    QStringLiteral("OpenSession"));
    open << QStringLiteral("plain") << QVariant::fromValue(QDBusVariant(QString()));
    const QDBusMessage opened = QDBusConnection::sessionBus().call(open);
    QVERIFY2(opened.type() == QDBusMessage::ReplyMessage, qPrintable(opened.errorMessage()));
    const auto session = qdbus_cast<QDBusObjectPath>(opened.arguments().at(1));

    QDBusMessage unlock =
        serviceCall(QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
                    QStringLiteral("UnlockWithMasterPassword"));
    const Secret master{session, {}, kMasterPassword, QStringLiteral("text/plain")};
    unlock << QVariant::fromValue(QDBusObjectPath(kLoginCollection)) << QVariant::fromValue(master);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(unlock);
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
}

void tst_keyring_service::filesKeepTheirOwnPasswords() {
    QElapsedTimer clock;
    clock.start();
    const QString first = newFolder(QStringLiteral("first"));
    const QString second = newFolder(QStringLiteral("second"));
    // Both start with the built-in password, which contactdb passwd finds without the keyring.
    createFile(first, store::PasswordSetting::defaultPassword());
    createFile(second, store::PasswordSetting::defaultPassword());

    rekey(first, QStringLiteral("first-password"));
    rekey(second, QStringLiteral("second-password"));

    for (const QString& folder : {first, second}) {
        const ProgramRun info =
            run(QStringLiteral(CONTACTDB_PATH), {QStringLiteral("info")}, folder);
        QVERIFY2(info.exitCode == 0, qPrintable(folder + ": " + info.err));
    }
    QCOMPARE(store::PasswordSetting::lookUp(first + "/4rd.mdb").value,
             QStringLiteral("first-password"));
    QCOMPARE(store::PasswordSetting::lookUp(second + "/4rd.mdb").source,
             store::PasswordSource::FileKeyring);
    // Found by the file's full path, under a label that names the file.
    const ProgramRun lookup = run(QStringLiteral("secret-tool"),
                                  {QStringLiteral("search"), QStringLiteral("server"),
                                   QFileInfo(first + "/4rd.mdb").canonicalFilePath()},
                                  first);
    const QString entry = QString::fromUtf8(lookup.out) + lookup.err;
    QVERIFY2(entry.contains(QStringLiteral("label = ") +
                            QFileInfo(first + "/4rd.mdb").canonicalFilePath()),
             qPrintable(entry));
    QVERIFY(entry.contains(QStringLiteral("attribute.user = DatabasePassword")));
    QVERIFY(entry.contains(QStringLiteral("secret = first-password")));
    qInfo("two files re-keyed and both opened in %lld ms", clock.elapsed());
}

void tst_keyring_service::fileRekeyedBeforeStillOpens() {
    QElapsedTimer clock;
    clock.start();
    // Where every file's password used to go: service 4rd.mdb, key DatabasePassword.
    QString reason;
    QVERIFY2(store::keyring::write(QLatin1String(store::PasswordSetting::kKeyringService),
                                   QLatin1String(store::PasswordSetting::kName),
                                   QStringLiteral("shared-password"), QDeadlineTimer(10000),
                                   &reason),
             qPrintable(reason));
    const QString folder = newFolder(QStringLiteral("rekeyed-before"));
    createFile(folder, QStringLiteral("shared-password"));

    const ProgramRun info = run(QStringLiteral(CONTACTDB_PATH), {QStringLiteral("info")}, folder);
    QVERIFY2(info.exitCode == 0, qPrintable(info.err));
    QCOMPARE(store::PasswordSetting::lookUp(folder + "/4rd.mdb").source,
             store::PasswordSource::SharedKeyring);
    qInfo("a file with the shared entry opened in %lld ms", clock.elapsed());
}

void tst_keyring_service::refusedKeyringPasswordIsNamedNotShown_data() {
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("info") << QStringList{QStringLiteral("info")};
    QTest::newRow("passwd") << QStringList{QStringLiteral("passwd")};
    QTest::newRow("export") << QStringList{QStringLiteral("export"), QStringLiteral("--format"),
                                           QStringLiteral("vcard")};
    QTest::newRow("upcoming") << QStringList{QStringLiteral("upcoming")};
}

void tst_keyring_service::refusedKeyringPasswordIsNamedNotShown() {
    QFETCH(QStringList, arguments);

    QElapsedTimer clock;
    clock.start();
    const QString folder = newFolder(QStringLiteral("refused-") + arguments.first());
    createFile(folder, QStringLiteral("the-real-password"));
    QString reason;
    QVERIFY2(store::PasswordSetting::storeInKeyring(
                 folder + "/4rd.mdb", QStringLiteral("stale-keyring-password"), &reason),
             qPrintable(reason));

    const ProgramRun refused =
        run(QStringLiteral(CONTACTDB_PATH), arguments, folder, "new-password\nnew-password\n");
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains(QStringLiteral(
                 "the password stored in the desktop keyring for this file was refused")),
             qPrintable(refused.err));
    QVERIFY(!refused.err.contains(QStringLiteral("stale-keyring-password")));
    QVERIFY(!refused.out.contains("stale-keyring-password"));
    qInfo("a refused keyring password reported in %lld ms", clock.elapsed());
}

// No entry for this file (nor the shared one) in a locked keyring: nothing to unlock, nobody to
// ask, and the start waits for nothing.
void tst_keyring_service::lockedKeyringWithoutEntryOpensAtOnce() {
    const QString folder = newFolder(QStringLiteral("locked-no-entry"));
    createFile(folder, store::PasswordSetting::defaultPassword());
    const ProgramRun cleared =
        run(QStringLiteral("secret-tool"),
            {QStringLiteral("clear"), QStringLiteral("server"),
             QLatin1String(store::PasswordSetting::kKeyringService), QStringLiteral("user"),
             QLatin1String(store::PasswordSetting::kName)},
            folder);
    QVERIFY2(cleared.exitCode == 0, qPrintable(cleared.err));
    lockLoginCollection();

    QProcess vantik;
    vantik.setProcessEnvironment(childEnvironment());
    vantik.setWorkingDirectory(folder);
    QElapsedTimer clock;
    clock.start();
    vantik.start(QStringLiteral(VANTIK_PATH), QStringList());
    QVERIFY(vantik.waitForStarted());
    const bool ended = endsWithin(vantik, kStartWithoutWaitMs);
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(ended, "Vantik waited for the locked keyring that holds nothing for its file");
    QVERIFY2(vantik.exitCode() == 0, vantik.readAllStandardError().constData());
    QVERIFY(loginCollectionLocked());
    // Vantik stays 2 s after its scan.
    qInfo("Vantik ended %lld ms after its start, the keyring locked and without its entry",
          elapsed);
}

// The user presses Escape on the keyring's prompt: the program stops waiting at once and says
// that the keyring stayed locked, and what to do.
void tst_keyring_service::dismissedPromptEndsTheWaitAtOnce() {
    requireDisplay();
    const QString folder = newFolder(QStringLiteral("dismissed"));
    createFile(folder, QStringLiteral("dismissed-password"));
    storeForFile(folder, QStringLiteral("dismissed-password"));
    lockLoginCollection();

    QProcess info;
    info.setProcessEnvironment(childEnvironment());
    info.setWorkingDirectory(folder);
    info.start(QStringLiteral(CONTACTDB_PATH), {QStringLiteral("info")});
    QVERIFY(info.waitForStarted());
    QVERIFY2(shownOnDisplay(QLatin1String(kPromptTitle)), "the keyring's prompt did not appear");
    // Keys go to the window that has the keyboard: the prompt grabs it.
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    QElapsedTimer clock;
    clock.start();
    const bool ended = endsWithin(info, kStartWithoutWaitMs);
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(ended, "contactdb went on waiting after the prompt was dismissed");
    QCOMPARE(info.exitCode(), 1);
    const QString err = QString::fromUtf8(info.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("the desktop keyring stayed locked, so the password it "
                                         "keeps for this file could not be read. Unlock the "
                                         "keyring")),
             qPrintable(err));
    QVERIFY(!err.contains(QStringLiteral("dismissed-password")));
    QVERIFY(loginCollectionLocked());
    qInfo("contactdb info ended %lld ms after Escape on the prompt", elapsed);
}

// The user answers a few seconds after the login; meanwhile Vantik says it is waiting.
void tst_keyring_service::lockedKeyringUnlockedSoonLetsVantikStart() {
    requireDisplay();
    const QString folder = newFolder(QStringLiteral("locked"));
    createFile(folder, QStringLiteral("locked-password"));
    storeForFile(folder, QStringLiteral("locked-password"));
    lockLoginCollection();

    // On the test's display, so that its notice can be seen there.
    QProcessEnvironment environment = childEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), m_displayName);
    QProcess vantik;
    vantik.setProcessEnvironment(environment);
    vantik.setWorkingDirectory(folder);
    QElapsedTimer clock;
    clock.start();
    vantik.start(QStringLiteral(VANTIK_PATH), QStringList());
    QVERIFY(vantik.waitForStarted());
    QVERIFY2(shownOnDisplay(QLatin1String(kPromptTitle)), "the keyring's prompt did not appear");
    QVERIFY2(shownOnDisplay(QLatin1String(kNoticeTitle)), "Vantik did not say that it waits");
    QTest::qWait(int(qMax<qint64>(0, kUnlockAfterMs - clock.elapsed())));
    QVERIFY(xdotool({QStringLiteral("type"), QLatin1String(kMasterPassword)}));
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    const bool ended = endsWithin(vantik, kProcessTimeoutMs);
    QVERIFY2(ended, "Vantik did not end: most likely a start-up error box");
    QCOMPARE(vantik.exitStatus(), QProcess::NormalExit);
    QVERIFY2(vantik.exitCode() == 0, vantik.readAllStandardError().constData());
    qInfo("Vantik ended normally %lld ms after its start, the keyring unlocked after %d ms",
          clock.elapsed(), kUnlockAfterMs);
}

// The README's line, run as it stands with the password on its standard input, makes an entry
// that every program reads.
void tst_keyring_service::readmeStoreLineStoresThePassword() {
    QFile readme(QStringLiteral(README_PATH));
    QVERIFY(readme.open(QIODevice::ReadOnly | QIODevice::Text));
    QString line;
    for (const QString& text : QString::fromUtf8(readme.readAll()).split('\n'))
        if (text.startsWith(QLatin1String("secret-tool store ")))
            line = text;
    QVERIFY2(!line.isEmpty(), "the README has no secret-tool store line");
    const QString folder = newFolder(QStringLiteral("readme"));
    createFile(folder, QStringLiteral("readme-password"));

    const ProgramRun stored =
        run(QStringLiteral("bash"), {QStringLiteral("-c"), line}, folder, "readme-password");
    QVERIFY2(stored.exitCode == 0, qPrintable(line + '\n' + stored.err));
    const ProgramRun info = run(QStringLiteral(CONTACTDB_PATH), {QStringLiteral("info")}, folder);
    QVERIFY2(info.exitCode == 0, qPrintable(info.err));
    QCOMPARE(store::PasswordSetting::lookUp(folder + "/4rd.mdb").source,
             store::PasswordSource::FileKeyring);
}

QTEST_GUILESS_MAIN(tst_keyring_service)
#include "tst_keyring_service.moc"
