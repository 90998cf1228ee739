// Trelvo on a file it cannot use fully: a folder where the journal files cannot be made, a full
// disk, a write-protected file, journal files changed under it, another program's write lock.
#include "ULoans.h"
#include "UStartup.h"
#include "Utrelvo.h"

#include "FakeMessageBoxes.h"
#include "SmallDisk.h"
#include "TestDatabase.h"
#include "WriteProtection.h"

#include "Connection.h"
#include "DataSet.h"
#include "Schema.h"
#include "Table.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestTrelvoFileState : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void folderThatCannotBeWritten();
    void writeProtectedJournalFileLeftBehind();
    void fullDisk();
    void readOnlyFileIsShownAndEditsAreRefused();
    void refusedSaveSaysWhyAndKeepsTheValue_data();
    void refusedSaveSaysWhyAndKeepsTheValue();

private:
    void expectStartupError(const QString& text);

    QTemporaryDir m_runtime;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<FakeMessageBoxes> m_boxes;
};

void TestTrelvoFileState::initTestCase() {
    // The single-instance guard's lock and socket go to a folder of the test's own.
    QVERIFY(m_runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void TestTrelvoFileState::cleanup() {
    m_boxes.reset();
    m_db.reset();
}

void TestTrelvoFileState::expectStartupError(const QString& text) {
    m_boxes = std::make_unique<FakeMessageBoxes>();
    QVERIFY(!trelvo::createMainWindow());
    QCOMPARE(m_boxes->startupErrors.size(), 1);
    QVERIFY2(m_boxes->startupErrors.first().contains(text),
             qPrintable(m_boxes->startupErrors.first()));
}

void TestTrelvoFileState::folderThatCannotBeWritten() {
    m_db = std::make_unique<TestDatabase>();
    const WriteProtection protection(m_db->folder());
    if (!protection.applied())
        QSKIP("the folder cannot be write-protected here (chattr +i needs root and ext4)");
    expectStartupError(QStringLiteral("the folder %1 cannot be written: 4rd.mdb needs its -wal and "
                                      "-shm files beside it")
                           .arg(m_db->folder()));
}

// The engine gives the journal files the database file's mode, so a run on a write-protected
// 4rd.mdb can leave a write-protected -shm behind it.
void TestTrelvoFileState::writeProtectedJournalFileLeftBehind() {
    m_db = std::make_unique<TestDatabase>();
    const QString shm = m_db->filePath() + QStringLiteral("-shm");
    QFile file(shm);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const WriteProtection protection(shm);
    if (!protection.applied())
        QSKIP("the file cannot be write-protected here (chattr +i needs root and ext4)");
    expectStartupError(QStringLiteral("'%1' cannot be written: make it writable, or delete it "
                                      "while no program has 4rd.mdb open")
                           .arg(shm));
}

void TestTrelvoFileState::fullDisk() {
    m_db = std::make_unique<TestDatabase>();
    SmallDisk disk(m_db->folder() + QStringLiteral("/disk"), 1024);
    if (!disk.mounted())
        QSKIP(qPrintable(disk.skipReason()));
    store::schema::createDatabase(disk.path() + QStringLiteral("/4rd.mdb"),
                                  QLatin1String(TestDatabase::kPassword));
    QVERIFY(disk.fill(0));
    QDir::setCurrent(disk.path());
    expectStartupError(QStringLiteral("the disk is full"));
    QDir::setCurrent(m_db->folder());
}

void TestTrelvoFileState::readOnlyFileIsShownAndEditsAreRefused() {
    m_db = std::make_unique<TestDatabase>();
    const qint64 ana = m_db->addContact({{"ime", "Ana"}});
    m_db->addLoan({{"what", "Umbrella"}, {"client_ID", ana}});
    m_db->closeConnection();
    const WriteProtection protection(m_db->filePath());
    if (!protection.applied())
        QSKIP("the file cannot be write-protected here (chattr +i needs root and ext4)");
    m_boxes = std::make_unique<FakeMessageBoxes>();
    const std::unique_ptr<TFtrelvo> window = trelvo::createMainWindow();
    QVERIFY(window);
    const QString reason = QStringLiteral("'%1' is read-only").arg(m_db->filePath());
    // Information, not an error, and over the main window: once the message loop runs, by when
    // the program has shown the window.
    QVERIFY(m_boxes->informations.isEmpty());
    window->show();
    QTRY_COMPARE(m_boxes->informations.size(), 1);
    QVERIFY2(m_boxes->informations.first().contains(reason),
             qPrintable(m_boxes->informations.first()));
    QVERIFY(m_boxes->errors.isEmpty());
    QCOMPARE(window->tbldanni->RecordCount(), 1);
    QCOMPARE(window->tblzaemi->RecordCount(), 1);

    // New, Delete and Edit refuse before any editor or question opens, naming what the user
    // works on rather than the data set.
    const QString contactRefusal = "No contact can be added, changed or deleted: " + reason;
    for (const char* action : {"Action1", "Action6", "Action7"}) {
        window->findChild<QAction*>(QLatin1String(action))->trigger();
        QCOMPARE(m_boxes->errors.size(), 1);
        QVERIFY2(m_boxes->errors.last().startsWith(contactRefusal),
                 qPrintable(m_boxes->errors.last()));
        QCOMPARE(window->tbldanni->State(), store::DataSetState::Browse);
        m_boxes->errors.removeLast();
    }
    QVERIFY(m_boxes->questions.isEmpty());

    const QString loanRefusal = "No loan can be added, changed or deleted: " + reason;
    TfmLoans loans(window.get());
    loans.open();
    for (const char* button : {"cxButton2", "cxButton3"}) {
        loans.findChild<QPushButton*>(QLatin1String(button))->click();
        QCOMPARE(m_boxes->errors.size(), 1);
        QVERIFY2(m_boxes->errors.last().startsWith(loanRefusal),
                 qPrintable(m_boxes->errors.last()));
        QCOMPARE(window->tblzaemi->State(), store::DataSetState::Browse);
        m_boxes->errors.removeLast();
    }
    QVERIFY(m_boxes->questions.isEmpty());
    loans.reject();
}

void TestTrelvoFileState::refusedSaveSaysWhyAndKeepsTheValue_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("reason");
    QTest::newRow("-wal and -shm removed") << "remove"
                                           << "start it again";
    QTest::newRow("-shm marked immutable") << "protect"
                                           << "immutable";
    QTest::newRow("another program writing")
        << "lock"
        << "another program is writing 4rd.mdb and did not finish in time; nothing was "
           "written, and what you typed is kept";
}

// A pending edit cannot be saved: the box says why, the program goes on and the typed value is
// still pending.
void TestTrelvoFileState::refusedSaveSaysWhyAndKeepsTheValue() {
    QFETCH(QString, change);
    QFETCH(QString, reason);
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact({{"ime", "Ana"}});
    m_db->closeConnection();
    m_boxes = std::make_unique<FakeMessageBoxes>();
    const std::unique_ptr<TFtrelvo> window = trelvo::createMainWindow();
    QVERIFY(window);
    window->tbldanniime->setAsString(QStringLiteral("Anna"));

    std::unique_ptr<WriteProtection> protection;
    store::Connection other(QStringLiteral("other"));
    if (change == QLatin1String("lock")) {
        window->ADOConnection1->setBusyTimeout(50);
        other.open(m_db->filePath(), QLatin1String(TestDatabase::kPassword));
        other.execute(QStringLiteral("BEGIN IMMEDIATE"));
    } else if (change == QLatin1String("remove")) {
        QVERIFY(QFile::remove(m_db->filePath() + QStringLiteral("-wal")));
        QVERIFY(QFile::remove(m_db->filePath() + QStringLiteral("-shm")));
    } else {
        protection = std::make_unique<WriteProtection>(m_db->filePath() + QStringLiteral("-shm"));
        if (!protection->immutable())
            QSKIP("marking the -shm immutable needs root and ext4 (chattr +i)");
    }
    // New settles the pending edit first.
    window->findChild<QAction*>(QStringLiteral("Action1"))->trigger();
    QCOMPARE(m_boxes->errors.size(), 1);
    QVERIFY2(m_boxes->errors.first().contains(reason), qPrintable(m_boxes->errors.first()));
    QCOMPARE(window->tbldanni->State(), store::DataSetState::Edit);
    QCOMPARE(window->tbldanniime->AsString(), QStringLiteral("Anna"));
}

QTEST_MAIN(TestTrelvoFileState)
#include "tst_trelvo_filestate.moc"
