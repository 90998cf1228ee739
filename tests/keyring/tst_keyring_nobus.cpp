// A session without any session bus: the password setting answers at once with the default, and
// storing a password says why it cannot. Prints what the look-up costs.

#include "Keyring.h"
#include "PasswordSetting.h"
#include "TestDatabase.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

class tst_keyring_nobus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void lookUpAnswersWithDefault();
    void storingSaysThereIsNoKeyring();

private:
    QTemporaryDir m_dir;
};

void tst_keyring_nobus::initTestCase() {
    QVERIFY(m_dir.isValid());
    // No address, no display to start a bus from, and no runtime folder with a bus socket.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    qputenv("XDG_RUNTIME_DIR", m_dir.path().toUtf8());
}

void tst_keyring_nobus::lookUpAnswersWithDefault() {
    TestDatabase database;
    qunsetenv(store::PasswordSetting::kName);

    QElapsedTimer clock;
    clock.start();
    const store::DatabasePassword password = store::PasswordSetting::lookUp(database.filePath());
    const qint64 elapsed = clock.elapsed();

    QCOMPARE(password.source, store::PasswordSource::Default);
    QCOMPARE(password.value, store::PasswordSetting::defaultPassword());
    QVERIFY(!store::keyring::serviceReachable());
    qInfo("without a session bus the password setting took %lld ms", elapsed);
}

void tst_keyring_nobus::storingSaysThereIsNoKeyring() {
    TestDatabase database;
    QString reason;
    QVERIFY(!store::PasswordSetting::storeInKeyring(database.filePath(),
                                                    QStringLiteral("never stored"), &reason));
    QCOMPARE(reason, QStringLiteral("no keyring service on the session bus"));
}

QTEST_GUILESS_MAIN(tst_keyring_nobus)
#include "tst_keyring_nobus.moc"
