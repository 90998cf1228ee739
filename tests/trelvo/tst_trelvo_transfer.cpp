// Import and export on Trelvo's contact list: files dropped on it, and its context menu with
// the file dialog; the list and the panel follow at once.

#include "UStartup.h"
#include "Utrelvo.h"

#include "FakeFileDialogs.h"
#include "FakeMessageBoxes.h"
#include "ManualClock.h"
#include "TestDatabase.h"

#include "Exporter.h"

#include "DBTableView.h"
#include "DataSet.h"
#include "Field.h"
#include "Table.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QUrl>

namespace {

const QDateTime kNow(QDate(2026, 6, 15), QTime(12, 0));

QByteArray card(const QString& first, const QString& last, const QString& phone) {
    return QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:%1;%2;;;\r\nTEL:%3\r\nEND:VCARD\r\n")
        .arg(last, first, phone)
        .toUtf8();
}

} // namespace

class TestTrelvoTransfer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void droppedFilesAreImportedAndShown_data();
    void droppedFilesAreImportedAndShown();
    void aRefusedContactImportsNothing();
    void otherFilesAreNotTaken();
    void contextMenuOffersTheThreeCommands();
    void contextMenuImportsThePickedFiles();
    void exportAllWritesTheChosenFormat_data();
    void exportAllWritesTheChosenFormat();
    void exportThisContactWritesItsCard();
    void exportThisContactWritesTheCardOfTheWholeExport_data();
    void exportThisContactWritesTheCardOfTheWholeExport();

private:
    QString writeFile(const QString& name, const QByteArray& data);
    void drop(const QStringList& paths, bool* accepted = nullptr);
    QAction* action(const QString& name) const;
    widgets::DBTableView* view() const {
        return m_window->findChild<widgets::DBTableView*>(QStringLiteral("cxGrid1DBTableView1"));
    }

    QTemporaryDir m_runtime;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<FakeMessageBoxes> m_boxes;
    std::unique_ptr<FakeFileDialogs> m_dialogs;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<TFtrelvo> m_window;
};

void TestTrelvoTransfer::initTestCase() {
    QVERIFY(m_runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void TestTrelvoTransfer::init() {
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact({{"ime", "Ana"}, {"familia", "Petrova"}, {"tel", "111"}});
    m_boxes = std::make_unique<FakeMessageBoxes>();
    m_dialogs = std::make_unique<FakeFileDialogs>();
    m_clock = std::make_unique<ManualClock>(kNow);
    m_window = trelvo::createMainWindow();
    QVERIFY(m_window);
    m_window->setClock(m_clock.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestTrelvoTransfer::cleanup() {
    m_window.reset();
    m_clock.reset();
    m_dialogs.reset();
    m_boxes.reset();
    m_db.reset();
}

QString TestTrelvoTransfer::writeFile(const QString& name, const QByteArray& data) {
    const QString path = m_db->folder() + '/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return {};
    return path;
}

void TestTrelvoTransfer::drop(const QStringList& paths, bool* accepted) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    QWidget* target = view()->viewport();
    const QPoint where = target->rect().center();
    QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (accepted)
        *accepted = enter.isAccepted();
    if (!enter.isAccepted())
        return;
    QDropEvent dropEvent(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropEvent);
}

QAction* TestTrelvoTransfer::action(const QString& name) const {
    return m_window->findChild<QAction*>(name);
}

void TestTrelvoTransfer::droppedFilesAreImportedAndShown_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("summary");
    QTest::newRow("vCard") << "new.vcf" << card("Bo", "Berg", "222") + card("Cy", "Zed", "333")
                           << "Imported from new.vcf: 2 added, 0 updated.";
    QTest::newRow("CSV") << "new.csv"
                         << QByteArray("First Name;Last Name;Phone\nBo;Berg;222\n"
                                       "Cy;Zed;333\n")
                         << "Imported from new.csv: 2 added, 0 updated.";
}

void TestTrelvoTransfer::droppedFilesAreImportedAndShown() {
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    QFETCH(QString, summary);
    drop({writeFile(name, file)});
    QTRY_COMPARE(m_boxes->informations, QStringList{summary});
    QVERIFY2(m_boxes->errors.isEmpty(), qPrintable(m_boxes->errors.join('\n')));
    QCOMPARE(m_window->tbldanni->RecordCount(), 3);
    QCOMPARE(view()->model()->rowCount(), 3);
    QCOMPARE(m_db->count("danni"), 3);
    // The last new contact is current, and the panel shows it.
    QCOMPARE(m_window->tbldannifamilia->AsString(), "Zed");
    QVERIFY2(m_window->Memo1->toPlainText().contains("phones: {333}"),
             qPrintable(m_window->Memo1->toPlainText()));
}

void TestTrelvoTransfer::aRefusedContactImportsNothing() {
    const QString longPhone(51, QLatin1Char('9'));
    drop({writeFile("bad.vcf", card("Bo", "Berg", "222") + card("Cy", "Zed", longPhone))});
    QTRY_COMPARE(m_boxes->errors.size(), 1);
    QCOMPARE(m_boxes->errors.first(),
             "bad.vcf: card 2 \"Cy Zed\" (line 6): the first phone (tel) has 51 characters, more "
             "than the 50 it holds; nothing was imported.");
    QVERIFY(m_boxes->informations.isEmpty());
    QCOMPARE(m_db->count("danni"), 1);
    QCOMPARE(m_window->tbldanni->RecordCount(), 1);
}

void TestTrelvoTransfer::otherFilesAreNotTaken() {
    bool accepted = true;
    drop({writeFile("notes.txt", "hello"), writeFile("ok.vcf", card("Bo", "Berg", "1"))},
         &accepted);
    QVERIFY(!accepted);
    QCoreApplication::processEvents();
    QCOMPARE(m_db->count("danni"), 1);
}

void TestTrelvoTransfer::contextMenuOffersTheThreeCommands() {
    QMenu* menu = m_window->findChild<QMenu*>(QStringLiteral("contactListMenu"));
    QVERIFY(menu);
    QStringList texts;
    for (const QAction* item : menu->actions())
        texts << item->text();
    QCOMPARE(texts,
             (QStringList{"Import contacts…", "Export all contacts…", "Export this contact…"}));
    QCOMPARE(view()->contextMenuPolicy(), Qt::CustomContextMenu);
    emit view()->customContextMenuRequested(QPoint(5, 5));
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(action("actionExportThisContact")->isEnabled());
    menu->hide();
    // The toolbar keeps its eight commands and nothing else.
    const QToolBar* toolbar = m_window->findChild<QToolBar*>();
    for (QAction* item : menu->actions())
        QVERIFY(!toolbar->actions().contains(item));
}

void TestTrelvoTransfer::contextMenuImportsThePickedFiles() {
    m_dialogs->filesToOpen = {writeFile("a.vcf", card("Bo", "Berg", "2")),
                              writeFile("b.csv", "Name\nCy Zed\n")};
    action("actionImportContacts")->trigger();
    QCOMPARE(m_dialogs->captions, QStringList{"Import contacts"});
    QCOMPARE(m_boxes->informations, QStringList{"Imported from a.vcf, b.csv: 2 added, 0 updated."});
    QCOMPARE(m_window->tbldanni->RecordCount(), 3);

    m_dialogs->filesToOpen.clear(); // cancelled
    action("actionImportContacts")->trigger();
    QCOMPARE(m_boxes->informations.size(), 1);
}

void TestTrelvoTransfer::exportAllWritesTheChosenFormat_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QByteArray>("begins");
    QTest::newRow("vCard 4.0") << "vCard 4.0 (*.vcf)" << QByteArray("BEGIN:VCARD\r\nVERSION:4.0");
    QTest::newRow("vCard 3.0") << "vCard 3.0, for older programs (*.vcf)"
                               << QByteArray("BEGIN:VCARD\r\nVERSION:3.0");
    QTest::newRow("CSV") << "CSV (*.csv)" << QByteArray("uid,ime,prezime,familia,rd");
    QTest::newRow("iCalendar") << "iCalendar: birthdays, events, loans due (*.ics)"
                               << QByteArray("BEGIN:VCALENDAR\r\n");
}

void TestTrelvoTransfer::exportAllWritesTheChosenFormat() {
    QFETCH(QString, filter);
    QFETCH(QByteArray, begins);
    m_db->addContact({{"ime", "Bo"}, {"rd", 30000.0}});
    m_window->tbldanni->Refresh();
    m_dialogs->fileToSave = m_db->folder() + "/out";
    m_dialogs->filterToChoose = filter;
    action("actionExportAllContacts")->trigger();
    QCOMPARE(m_dialogs->suggestedNames, QStringList{"contacts.vcf"});
    QVERIFY2(m_boxes->errors.isEmpty(), qPrintable(m_boxes->errors.join('\n')));
    QCOMPARE(m_boxes->informations,
             QStringList{"Exported 2 contacts to " + m_dialogs->fileToSave + "."});
    QFile file(m_dialogs->fileToSave);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    QVERIFY2(data.startsWith(begins), data.left(80).constData());
    QVERIFY(data.contains("Bo"));
}

void TestTrelvoTransfer::exportThisContactWritesItsCard() {
    m_db->addContact({{"ime", "Bo"}, {"familia", "Berg"}});
    m_window->tbldanni->Refresh();
    m_window->tbldanni->Last();
    m_dialogs->fileToSave = m_db->folder() + "/one.vcf";
    action("actionExportThisContact")->trigger();
    QCOMPARE(m_dialogs->suggestedNames, QStringList{"Bo Berg.vcf"});
    QFile file(m_dialogs->fileToSave);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    QCOMPARE(data.count("BEGIN:VCARD"), 1);
    QVERIFY(data.contains("\r\nN:Berg;Bo;;;\r\n"));
    QCOMPARE(m_boxes->informations,
             QStringList{"Exported 1 contact to " + m_dialogs->fileToSave + "."});
}

void TestTrelvoTransfer::exportThisContactWritesTheCardOfTheWholeExport_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("version");
    QTest::newRow("vCard 4.0") << "vCard 4.0 (*.vcf)" << int(exchange::VCardVersion::V4);
    QTest::newRow("vCard 3.0") << "vCard 3.0, for older programs (*.vcf)"
                               << int(exchange::VCardVersion::V3);
}

void TestTrelvoTransfer::exportThisContactWritesTheCardOfTheWholeExport() {
    QFETCH(QString, filter);
    QFETCH(int, version);
    // Between two others, with every kind of column and a UID kept from another file.
    m_db->addContact({{"ime", "Bo"},
                      {"prezime", "Ivo"},
                      {"familia", "Berg"},
                      {"rd", 31149.0},
                      {"other", "likes jazz\nUID: urn:uuid:kept-1"},
                      {"adres", "1 Main St\nTown"},
                      {"tel", "222"},
                      {"tel2", "333"},
                      {"timer2", 46001.5},
                      {"ts2", "Dentist"},
                      {"status", "s"}});
    m_db->addContact({{"ime", "Cy"}});
    m_window->tbldanni->Refresh();
    m_window->tbldanni->First();
    while (!m_window->tbldanni->Eof() && m_window->tbldanniime->AsString() != "Bo")
        m_window->tbldanni->Next();
    QCOMPARE(m_window->tbldanniime->AsString(), "Bo");
    const QList<exchange::ContactRecord> all =
        exchange::contactsForExport(*m_window->ADOConnection1);
    QCOMPARE(all.size(), 3);
    m_dialogs->fileToSave = m_db->folder() + "/one.vcf";
    m_dialogs->filterToChoose = filter;
    action("actionExportThisContact")->trigger();
    QVERIFY2(m_boxes->errors.isEmpty(), qPrintable(m_boxes->errors.join('\n')));
    QFile file(m_dialogs->fileToSave);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), exchange::vcardFile({all.at(1)}, exchange::VCardVersion(version)));
}

QTEST_MAIN(TestTrelvoTransfer)
#include "tst_trelvo_transfer.moc"
