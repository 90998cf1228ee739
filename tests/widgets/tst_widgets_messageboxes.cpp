#include "FakeMessageBoxes.h"

#include "Handlers.h"
#include "ModalDriver.h"
#include "TestDatabase.h"

#include "Connection.h"
#include "DataSet.h"
#include "Field.h"
#include "Schema.h"
#include "Table.h"
#include "MessageBoxes.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <functional>
#include <stdexcept>

namespace {

// What a real box showed, read once it is the active modal widget.
struct SeenBox {
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QPoint centre;
};

// Reads the next modal message box, then lets `answer` close it; watches while the result lives.
ModalDriver<QMessageBox> whenBoxShows(SeenBox* seen, std::function<void(QMessageBox*)> answer) {
    return ModalDriver<QMessageBox>([seen, answer](QMessageBox* box) {
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->format = box->textFormat();
        seen->icon = box->icon();
        seen->buttons = box->standardButtons();
        seen->defaultButton = box->defaultButton() ? box->standardButton(box->defaultButton())
                                                   : QMessageBox::NoButton;
        seen->centre = box->frameGeometry().center();
        answer(box);
    });
}

void pressEscape(QMessageBox* box) {
    QTest::keyClick(box, Qt::Key_Escape);
}

bool nearScreenCentre(const QPoint& point) {
    const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
    return (point - centre).manhattanLength() < 8;
}

class Receiver : public QObject {
public:
    void Action1Execute() { ++runs; }
    void failing() { throw std::runtime_error("tblzaemi: Cannot perform this operation"); }
    void failingOddly() { throw 42; }
    int runs = 0;
};

} // namespace

class TestWidgetsMessageBoxes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void errorTextGetsAFullStop_data();
    void errorTextGetsAFullStop();
    void errorBox();
    void startupErrorBox();
    void confirmationBox_data();
    void confirmationBox();
    void alertBox();
    void conflictBox_data();
    void conflictBox();
    void conflictAnsweredThroughTheRealBox_data();
    void conflictAnsweredThroughTheRealBox();
    void boxesShowMarkupAsTyped_data();
    void boxesShowMarkupAsTyped();
    void handlerRunsWithFewerArgumentsThanTheSignal();
    void handlerErrorEndsTheHandlerAndShowsTheBox();
};

void TestWidgetsMessageBoxes::initTestCase() {
    widgets::setApplicationTitle(QStringLiteral("Trelvo"));
}

void TestWidgetsMessageBoxes::errorTextGetsAFullStop_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Disk full"
                            << "Disk full.";
    QTest::newRow("digit") << "Error 42"
                           << "Error 42.";
    QTest::newRow("full stop") << "Done."
                               << "Done.";
    QTest::newRow("exclamation mark sorts before") << "Stop!"
                                                   << "Stop!";
    QTest::newRow("closing bracket sorts before") << "(x)"
                                                  << "(x)";
    QTest::newRow("question mark sorts after") << "Why?"
                                               << "Why?.";
    QTest::newRow("slash sorts after") << "a/"
                                       << "a/.";
    QTest::newRow("blank") << "end "
                           << "end ";
    QTest::newRow("Cyrillic letter") << QStringLiteral("\u0433\u0440\u0435\u0448\u043A\u0430")
                                     << QStringLiteral("\u0433\u0440\u0435\u0448\u043A\u0430.");
    QTest::newRow("empty") << ""
                           << "";
}

void TestWidgetsMessageBoxes::errorTextGetsAFullStop() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(widgets::errorBoxText(message), shown);
}

void TestWidgetsMessageBoxes::errorBox() {
    QWidget window;
    window.show();
    SeenBox seen;
    const auto driver =
        whenBoxShows(&seen, [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
    widgets::MessageBoxes::instance().showError(&window, QStringLiteral("tbldanni: No row"));
    QCOMPARE(seen.title, QStringLiteral("Trelvo"));
    QCOMPARE(seen.text, QStringLiteral("tbldanni: No row."));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

void TestWidgetsMessageBoxes::startupErrorBox() {
    SeenBox seen;
    const auto driver = whenBoxShows(&seen, pressEscape);
    widgets::MessageBoxes::instance().showStartupError(QStringLiteral("store::Error"),
                                                       QStringLiteral("Cannot open 4rd.mdb"));
    QCOMPARE(seen.title, QStringLiteral("Application Error"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    const QString module = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QVERIFY(seen.text.contains(QStringLiteral("store::Error")));
    QVERIFY(seen.text.contains(module));
    QVERIFY(seen.text.endsWith(QStringLiteral("Cannot open 4rd.mdb.")));
    QVERIFY(seen.text.indexOf(module) < seen.text.indexOf(QStringLiteral("Cannot open")));
    QVERIFY(nearScreenCentre(seen.centre));
}

void TestWidgetsMessageBoxes::confirmationBox_data() {
    QTest::addColumn<bool>("losing"); // Yes loses what was typed
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("yes");
    for (const bool losing : {false, true}) {
        const char* kind = losing ? "losing, " : "";
        QTest::addRow("%sYes", kind) << losing << "yes" << true;
        QTest::addRow("%sNo", kind) << losing << "no" << false;
        QTest::addRow("%sEscape", kind) << losing << "escape" << false;
        QTest::addRow("%sEnter takes the default", kind) << losing << "enter" << !losing;
    }
}

void TestWidgetsMessageBoxes::confirmationBox() {
    QFETCH(bool, losing);
    QFETCH(QString, answer);
    QFETCH(bool, yes);
    QWidget window;
    window.setGeometry(10, 10, 100, 100);
    window.show();
    SeenBox seen;
    const auto driver = whenBoxShows(&seen, [answer](QMessageBox* box) {
        if (answer == QLatin1String("yes"))
            box->button(QMessageBox::Yes)->click();
        else if (answer == QLatin1String("no"))
            box->button(QMessageBox::No)->click();
        else if (answer == QLatin1String("escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else
            QTest::keyClick(box, Qt::Key_Return);
    });
    widgets::MessageBoxes& boxes = widgets::MessageBoxes::instance();
    const QString question = QStringLiteral("Deleting person,are you sure?");
    QCOMPARE(losing ? boxes.confirmLoss(&window, question) : boxes.confirm(&window, question), yes);
    QCOMPARE(seen.title, QStringLiteral("Confirm"));
    QCOMPARE(seen.text, QStringLiteral("Deleting person,are you sure?"));
    QCOMPARE(seen.icon, QMessageBox::Question);
    QCOMPARE(seen.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(seen.defaultButton, losing ? QMessageBox::No : QMessageBox::Yes);
    QVERIFY(nearScreenCentre(seen.centre));
}

void TestWidgetsMessageBoxes::alertBox() {
    SeenBox seen;
    const auto driver = whenBoxShows(&seen, pressEscape);
    widgets::MessageBoxes::instance().alert(QStringLiteral("Ana - Birth Day tomorrow !"));
    QCOMPARE(seen.title, QStringLiteral("Trelvo"));
    QCOMPARE(seen.text, QStringLiteral("Ana - Birth Day tomorrow !"));
    QCOMPARE(seen.icon, QMessageBox::NoIcon);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(nearScreenCentre(seen.centre));
}

void TestWidgetsMessageBoxes::conflictBox_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("press"); // a button's name, or a key
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("buttons");
    using widgets::ConflictKind;
    const QMap<ConflictKind, QString> buttons{
        {ConflictKind::Changed,
         QStringLiteral("Keep my values|Take the other version|Back to editing")},
        {ConflictKind::Deleted, QStringLiteral("Save it again|Let it go|Back to editing")},
        {ConflictKind::Delete, QStringLiteral("Delete anyway|Take the other version|Back")}};
    const auto add = [&](const char* name, ConflictKind kind, const char* press,
                         widgets::ConflictAnswer answer) {
        QTest::newRow(name) << int(kind) << press << int(answer) << buttons.value(kind);
    };
    add("save, keep", ConflictKind::Changed, "keepMine", widgets::ConflictAnswer::KeepMine);
    add("save, take", ConflictKind::Changed, "takeTheirs", widgets::ConflictAnswer::TakeTheirs);
    add("save, back", ConflictKind::Changed, "backToEditing",
        widgets::ConflictAnswer::BackToEditing);
    add("save, Escape goes back", ConflictKind::Changed, "Escape",
        widgets::ConflictAnswer::BackToEditing);
    add("save, Enter goes back", ConflictKind::Changed, "Enter",
        widgets::ConflictAnswer::BackToEditing);
    add("deleted, save again", ConflictKind::Deleted, "keepMine",
        widgets::ConflictAnswer::KeepMine);
    add("deleted, let it go", ConflictKind::Deleted, "takeTheirs",
        widgets::ConflictAnswer::TakeTheirs);
    add("deleted, Enter goes back", ConflictKind::Deleted, "Enter",
        widgets::ConflictAnswer::BackToEditing);
    add("delete, keep", ConflictKind::Delete, "keepMine", widgets::ConflictAnswer::KeepMine);
    add("delete, take", ConflictKind::Delete, "takeTheirs", widgets::ConflictAnswer::TakeTheirs);
    add("delete, Escape goes back", ConflictKind::Delete, "Escape",
        widgets::ConflictAnswer::BackToEditing);
}

void TestWidgetsMessageBoxes::conflictBox() {
    QFETCH(int, kind);
    QFETCH(QString, press);
    QFETCH(int, answer);
    QFETCH(QString, buttons);
    const QString question = QStringLiteral("Another program changed or deleted the contact "
                                            "\"<b>Ana</b>\" since it was read.");
    SeenBox seen;
    QStringList captions;
    const auto driver = whenBoxShows(&seen, [&](QMessageBox* box) {
        for (QAbstractButton* button : box->buttons())
            captions << button->text();
        if (box->defaultButton() != box->findChild<QPushButton*>(QStringLiteral("backToEditing")))
            captions << QStringLiteral("(the default is not Back)");
        if (press == QLatin1String("keepMine"))
            box->grab().save(QDir(QCoreApplication::applicationDirPath())
                                 .filePath(QStringLiteral("conflict-box-%1.png").arg(kind)));
        if (press == QLatin1String("Escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else if (press == QLatin1String("Enter"))
            QTest::keyClick(box, Qt::Key_Return);
        else
            box->findChild<QAbstractButton*>(press)->click();
    });
    QCOMPARE(int(widgets::MessageBoxes::instance().askConflict(nullptr, question,
                                                               widgets::ConflictKind(kind))),
             answer);
    QCOMPARE(seen.title, QStringLiteral("Trelvo"));
    QCOMPARE(seen.text, question);
    QCOMPARE(seen.format, Qt::PlainText);
    QCOMPARE(seen.icon, QMessageBox::Warning);
    captions.sort();
    QStringList expected = buttons.split(QLatin1Char('|'));
    expected.sort();
    QCOMPARE(captions, expected);
}

void TestWidgetsMessageBoxes::conflictAnsweredThroughTheRealBox_data() {
    QTest::addColumn<QString>("press");
    QTest::addColumn<QString>("inFile");
    QTest::addColumn<bool>("pending");
    QTest::newRow("keep my values") << "keepMine"
                                    << "Anna" << false;
    QTest::newRow("take the other version") << "takeTheirs"
                                            << "Hanna" << false;
    QTest::newRow("back to editing") << "backToEditing"
                                     << "Hanna" << true;
}

// A save that another program's change refused, from the handler to the file: the real box asks,
// and each answer is read back from the file through another connection.
void TestWidgetsMessageBoxes::conflictAnsweredThroughTheRealBox() {
    QFETCH(QString, press);
    QFETCH(QString, inFile);
    QFETCH(bool, pending);
    TestDatabase database;
    database.addContact({{"ime", "Ana"}, {"prezime", "Maria"}});
    store::Connection connection(QStringLiteral("ADOConnection1"));
    connection.open(QLatin1String(store::schema::kDatabaseFileName),
                    QLatin1String(TestDatabase::kPassword));
    store::Table table(QStringLiteral("tbldanni"), &connection,
                       QLatin1String(store::schema::kContactsTable),
                       store::schema::contactColumns());
    table.setRowCaption(QStringLiteral("contact"), QStringLiteral("ime"));
    table.Open();
    table.FieldByName(QStringLiteral("ime"))->setAsString(QStringLiteral("Anna"));
    database.execute(QStringLiteral("UPDATE danni SET ime = 'Hanna'"));
    QWidget window;
    window.setGeometry(10, 10, 100, 100);
    window.show();
    SeenBox seen;
    const auto driver = whenBoxShows(
        &seen,
        [press](QMessageBox* box) {
            if (press == QLatin1String("keepMine"))
                box->grab().save(QDir(QCoreApplication::applicationDirPath())
                                     .filePath(QStringLiteral("conflict-box.png")));
            box->findChild<QAbstractButton*>(press)->click();
        });
    const widgets::HandlerResult result = widgets::runHandler(&window, [&] { table.Post(); });
    QCOMPARE(result,
             pending ? widgets::HandlerResult::BackToEditing : widgets::HandlerResult::Done);
    // Named as read, with both sides of the field that differs.
    QVERIFY2(seen.text.startsWith(
                 QStringLiteral("Another program changed the contact \"Ana\" since it was read")),
             qPrintable(seen.text));
    QVERIFY2(seen.text.contains(QStringLiteral("\nime: typed \"Anna\"; in the file \"Hanna\"\n")),
             qPrintable(seen.text));
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QCOMPARE(database.value(QStringLiteral("danni"), QStringLiteral("ime"), 1).toString(), inFile);
    QCOMPARE(database.value(QStringLiteral("danni"), QStringLiteral("prezime"), 1).toString(),
             QStringLiteral("Maria"));
    QCOMPARE(table.State() == store::DataSetState::Edit, pending);
    QCOMPARE(table.FieldByName(QStringLiteral("ime"))->AsWideString(),
             pending ? QStringLiteral("Anna") : inFile);
}

void TestWidgetsMessageBoxes::boxesShowMarkupAsTyped_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const QString bold = QStringLiteral("<b>Bold</b>   - Birth Day tomorrow !");
    const QString picture =
        QStringLiteral("Event    ** <img src=\"/tmp/x.png\"> **    - Tomorrow !");
    QTest::newRow("alert, bold name") << "alert" << bold << bold;
    QTest::newRow("alert, picture in an event") << "alert" << picture << picture;
    QTest::newRow("error") << "error"
                           << "tbldanni: <i>x</i> is wrong"
                           << "tbldanni: <i>x</i> is wrong.";
    QTest::newRow("confirmation") << "confirm" << bold << bold;
    QTest::newRow("start-up error") << "startup" << picture << picture;
}

void TestWidgetsMessageBoxes::boxesShowMarkupAsTyped() {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    SeenBox seen;
    const auto driver = whenBoxShows(&seen, pressEscape);
    widgets::MessageBoxes& boxes = widgets::MessageBoxes::instance();
    if (kind == QLatin1String("alert"))
        boxes.alert(text);
    else if (kind == QLatin1String("error"))
        boxes.showError(nullptr, text);
    else if (kind == QLatin1String("confirm"))
        boxes.confirm(nullptr, text);
    else
        boxes.showStartupError(QStringLiteral("store::Error"), text);
    QCOMPARE(seen.format, Qt::PlainText);
    QVERIFY2(seen.text.endsWith(shown), qPrintable(seen.text));
}

void TestWidgetsMessageBoxes::handlerRunsWithFewerArgumentsThanTheSignal() {
    FakeMessageBoxes boxes;
    Receiver receiver;
    QAction action;
    widgets::connectHandler(&action, &QAction::triggered, &receiver, &Receiver::Action1Execute);
    action.trigger();
    action.trigger();
    QCOMPARE(receiver.runs, 2);
    QVERIFY(boxes.errors.isEmpty());
}

void TestWidgetsMessageBoxes::handlerErrorEndsTheHandlerAndShowsTheBox() {
    FakeMessageBoxes boxes;
    Receiver receiver;
    QAction action;
    widgets::connectHandler(&action, &QAction::triggered, &receiver, &Receiver::failing);
    widgets::connectHandler(&action, &QAction::triggered, &receiver, &Receiver::failingOddly);
    widgets::connectHandler(&action, &QAction::triggered, &receiver, &Receiver::Action1Execute);
    action.trigger();
    QCOMPARE(boxes.errors,
             QStringList({"tblzaemi: Cannot perform this operation.", "Unknown error."}));
    QCOMPARE(receiver.runs, 1); // the program goes on
}

QTEST_MAIN(TestWidgetsMessageBoxes)
#include "tst_widgets_messageboxes.moc"
