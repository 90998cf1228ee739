#include "UStartup.h"
#include "Utrelvo.h"

#include "FakeFileDialogs.h"
#include "FakeMessageBoxes.h"
#include "ModalDriver.h"
#include "TestDatabase.h"

#include "Connection.h"
#include "Statement.h"
#include "Table.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const QByteArray kCards = "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Petrova;Ana;;;\r\nFN:Ana Petrova\r\n"
                          "END:VCARD\r\n"
                          "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Smith;John;;;\r\nFN:John Smith\r\n"
                          "END:VCARD\r\n";
// Cut short: the import refuses the whole file.
const QByteArray kDamagedCards = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ana\r\n";

struct SeenBox {
    QString title;
    QString text;
};

// Answers every real box as a user would: OK where there is one, and the first start's
// question with the next of the given answers (Quit once they are used up).
class BoxDriver {
public:
    explicit BoxDriver(QStringList answers)
        : m_answers(std::move(answers)) {}

    QList<SeenBox> seen;
    QStringList questions;

private:
    void answer(QMessageBox* box) {
        seen << SeenBox{box->windowTitle(), box->text()};
        auto* first = box->findChild<QAbstractButton*>(QStringLiteral("newAddressBook"));
        if (!first) {
            box->button(QMessageBox::Ok)->click();
            return;
        }
        questions << box->text();
        const QString shots = qEnvironmentVariable("TRELVO_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            box->grab().save(QDir(shots).filePath(QStringLiteral("trelvo-first-start.png")));
        const QString name = m_answers.isEmpty() ? QStringLiteral("quit") : m_answers.takeFirst();
        box->findChild<QAbstractButton*>(name)->click();
    }

    QStringList m_answers;
    ModalDriver<QMessageBox> m_driver{[this](QMessageBox* box) { answer(box); },
                                      ModalDriver<QMessageBox>::Times::Every};
};

QString writeFile(const QString& name, const QByteArray& data) {
    QFile file(QDir::current().filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return {};
    return file.fileName();
}

QStringList titles(const QList<SeenBox>& boxes) {
    QStringList result;
    for (const SeenBox& box : boxes)
        result << box.title;
    return result;
}

} // namespace

class TestTrelvoFirstStart : public QObject {
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void onlyAMissingFileAsks();
    void builtInPasswordIsNamed();
};

void TestTrelvoFirstStart::answers_data() {
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QByteArray>("cards");
    QTest::addColumn<int>("expectedExitCode");
    QTest::addColumn<int>("expectedContacts"); // -1: no file
    QTest::addColumn<QStringList>("expectedBoxes");

    const QString error = QStringLiteral("Application Error");
    const QString title = QStringLiteral("tst_trelvo_firststart");
    QTest::newRow("quit") << QStringList{QStringLiteral("quit")} << QByteArray() << 1 << -1
                          << QStringList{error, title};
    QTest::newRow("new address book") << QStringList{QStringLiteral("newAddressBook")}
                                      << QByteArray() << 0 << 0 << QStringList{error, title};
    QTest::newRow("import") << QStringList{QStringLiteral("importContacts")} << kCards << 0 << 2
                            << QStringList{error, title, title};
    // The import's refusal in the error box, the question again, and no file.
    QTest::newRow("damaged import, then quit")
        << QStringList{QStringLiteral("importContacts"), QStringLiteral("quit")} << kDamagedCards
        << 1 << -1 << QStringList{error, title, title, title};
    // A cancelled file dialog makes nothing and asks again.
    QTest::newRow("import cancelled, then new")
        << QStringList{QStringLiteral("importContacts"), QStringLiteral("newAddressBook")}
        << QByteArray() << 0 << 0 << QStringList{error, title, title};
}

// Through the real boxes and the whole run: each answer, its exit code and the file it makes.
void TestTrelvoFirstStart::answers() {
    QFETCH(QStringList, answers);
    QFETCH(QByteArray, cards);
    QFETCH(int, expectedExitCode);
    QFETCH(int, expectedContacts);
    QFETCH(QStringList, expectedBoxes);

    TestDatabase database;
    QVERIFY(QFile::remove(database.filePath()));
    FakeFileDialogs dialogs;
    if (!cards.isEmpty())
        dialogs.filesToOpen = {writeFile(QStringLiteral("contacts.vcf"), cards)};
    BoxDriver boxes(answers);
    int contactsShown = -1;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (!Ftrelvo || !Ftrelvo->isActiveWindow())
            return;
        poll.stop();
        contactsShown = Ftrelvo->tbldanni->RecordCount();
        Ftrelvo->findChild<QAction*>(QStringLiteral("Action2"))->trigger();
    });
    poll.start(10);

    QCOMPARE(trelvo::run(), expectedExitCode);
    QCOMPARE(titles(boxes.seen), expectedBoxes);
    QVERIFY2(boxes.seen.first().text.contains(QStringLiteral("does not exist")),
             qPrintable(boxes.seen.first().text));
    QCOMPARE(boxes.questions.size(), answers.size());
    QCOMPARE(QFile::exists(database.filePath()), expectedContacts >= 0);
    // Nothing of the pending file is left beside it.
    QCOMPARE(QDir::current().entryList({QStringLiteral("4rd.mdb*")}, QDir::Files),
             expectedContacts >= 0 ? QStringList{QStringLiteral("4rd.mdb")} : QStringList());
    if (expectedContacts < 0)
        return;
    QCOMPARE(contactsShown, expectedContacts);
    // As contactdb create makes it: for its owner only.
    QCOMPARE(QFile::permissions(database.filePath()) &
                 (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                  QFileDevice::WriteOther),
             QFileDevice::Permissions());
    QCOMPARE(database.count(QStringLiteral("danni")), expectedContacts);
    QCOMPARE(database.count(QStringLiteral("zaemi")), 0);
    if (expectedContacts == 2) {
        QVERIFY2(boxes.seen.last().text.contains(QStringLiteral("2 added")),
                 qPrintable(boxes.seen.last().text));
        store::Statement names(database.connection(),
                               QStringLiteral("SELECT ime, familia FROM danni ORDER BY id"),
                               QString());
        QVERIFY(names.step());
        QCOMPARE(names.column(0).toString(), QStringLiteral("Ana"));
        QCOMPARE(names.column(1).toString(), QStringLiteral("Petrova"));
    }
}

// A file that is there but cannot be opened is not replaced: the error box only.
void TestTrelvoFirstStart::onlyAMissingFileAsks() {
    TestDatabase database;
    qputenv("DatabasePassword", "not-the-password");
    FakeMessageBoxes boxes;
    boxes.firstStartAnswers = {widgets::FirstStartAnswer::NewAddressBook};

    QCOMPARE(trelvo::run(), 1);
    QCOMPARE(boxes.startupErrors.size(), 1);
    QCOMPARE(boxes.firstStartQuestions, QStringList());
}

void TestTrelvoFirstStart::builtInPasswordIsNamed() {
    TestDatabase database;
    QVERIFY(QFile::remove(database.filePath()));
    FakeMessageBoxes boxes;
    qputenv("DatabasePassword", "580946");
    QCOMPARE(trelvo::run(), 1);
    qputenv("DatabasePassword", TestDatabase::kPassword);
    QCOMPARE(trelvo::run(), 1);

    QCOMPARE(boxes.firstStartQuestions.size(), 2);
    QVERIFY(boxes.firstStartQuestions.first().contains(QStringLiteral("built-in password")));
    QVERIFY(!boxes.firstStartQuestions.last().contains(QStringLiteral("built-in password")));
    QVERIFY(boxes.firstStartQuestions.last().contains(QDir::currentPath()));
}

QTEST_MAIN(TestTrelvoFirstStart)
#include "tst_trelvo_firststart.moc"
