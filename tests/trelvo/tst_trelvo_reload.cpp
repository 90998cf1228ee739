// The main window reads the tables again when it is activated after another program (a sync,
// an import) wrote the file, keeping the current contact; never while a row is being edited.

#include "Utrelvo.h"

#include "FakeMessageBoxes.h"
#include "StartedMainWindow.h"
#include "TestDatabase.h"
#include "WindowActivation.h"

#include "DataSet.h"
#include "Field.h"
#include "FormatSettings.h"
#include "Table.h"

#include <QTemporaryDir>
#include <QTest>

class TestTrelvoReload : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void activationShowsWhatAnotherProgramWrote_data();
    void activationShowsWhatAnotherProgramWrote();
    void aPendingRowIsNotReadAgain();

private:
    void start();
    void activateAgain();
    QString current(const char* field) const {
        return m_window->tbldanni->FieldByName(QLatin1String(field))->AsString();
    }

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<FakeMessageBoxes> m_boxes;
    std::unique_ptr<TFtrelvo> m_window;
    QTemporaryDir m_runtime;
};

void TestTrelvoReload::initTestCase() {
    QVERIFY(m_runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void TestTrelvoReload::cleanup() {
    m_window.reset();
    m_boxes.reset();
    m_db.reset();
    store::FormatSettings::resetToSystem();
}

void TestTrelvoReload::start() {
    m_db = std::make_unique<TestDatabase>();
    for (const char* name : {"Ana", "Boris", "Vera"})
        m_db->addContact({{QStringLiteral("ime"), QString::fromLatin1(name)}});
    m_boxes = std::make_unique<FakeMessageBoxes>();
    m_window = startMainWindow();
    QVERIFY(m_window);
    m_window->tbldanni->First();
    m_window->tbldanni->Next();
    QCOMPARE(current("ime"), QStringLiteral("Boris"));
}

// Another window takes the focus and the main window gets it back, as after a sync in a terminal.
void TestTrelvoReload::activateAgain() {
    QVERIFY(activateAfterAnother(m_window.get()));
    QCoreApplication::processEvents();
}

void TestTrelvoReload::activationShowsWhatAnotherProgramWrote_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("contacts");
    QTest::addColumn<QString>("currentName");
    QTest::addColumn<int>("loans");
    QTest::newRow("the current contact changed")
        << "UPDATE danni SET ime = 'Boris Jr' WHERE ime = 'Boris'" << 3 << "Boris Jr" << 0;
    QTest::newRow("a contact added")
        << "INSERT INTO danni (ime) VALUES ('Zoya')" << 4 << "Boris" << 0;
    QTest::newRow("the contact before the current one deleted")
        << "DELETE FROM danni WHERE ime = 'Ana'" << 2 << "Boris" << 0;
    QTest::newRow("a loan added") << "INSERT INTO zaemi (what, client_ID) VALUES ('Drill', 2)" << 3
                                  << "Boris" << 1;
}

void TestTrelvoReload::activationShowsWhatAnotherProgramWrote() {
    QFETCH(QString, sql);
    QFETCH(int, contacts);
    QFETCH(QString, currentName);
    QFETCH(int, loans);
    start();
    m_db->execute(sql);
    QCOMPARE(m_window->tbldanni->RecordCount(), 3); // nothing is read while the window is active
    activateAgain();
    QCOMPARE(m_window->tbldanni->RecordCount(), contacts);
    QCOMPARE(current("ime"), currentName);
    QCOMPARE(m_window->tblzaemi->RecordCount(), loans);
    QVERIFY(m_boxes->errors.isEmpty());
}

void TestTrelvoReload::aPendingRowIsNotReadAgain() {
    start();
    m_window->tbldanni->Edit();
    m_window->tbldanni->FieldByName(QStringLiteral("tel"))->setAsString(QStringLiteral("0888"));
    m_db->execute(QStringLiteral("INSERT INTO danni (ime) VALUES ('Zoya')"));
    activateAgain();
    QCOMPARE(m_window->tbldanni->State(), store::DataSetState::Edit);
    QCOMPARE(current("tel"), QStringLiteral("0888"));
    QCOMPARE(m_window->tbldanni->RecordCount(), 3);

    // Once the row is saved, the next activation shows the other program's contact too.
    m_window->tbldanni->Post();
    activateAgain();
    QCOMPARE(m_window->tbldanni->RecordCount(), 4);
    QCOMPARE(current("tel"), QStringLiteral("0888"));
}

QTEST_MAIN(TestTrelvoReload)
#include "tst_trelvo_reload.moc"
