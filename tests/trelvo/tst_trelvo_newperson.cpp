#include "UNewPerson.h"

#include "Utrelvo.h"

#include "DBDateEdit.h"
#include "ManualClock.h"
#include "DateEntryFormat.h"
#include "DateTime.h"
#include "Component.h"
#include "FakeMessageBoxes.h"
#include "ModalDriver.h"
#include "MessageBoxes.h"
#include "Field.h"
#include "FormatSettings.h"
#include "Statement.h"
#include "Table.h"
#include "TestDatabase.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWindow>

#include <functional>
#include <memory>

using store::DataSetState;
using widgets::DBDateEdit;

namespace {

double day(int year, int month, int dayOfMonth) {
    return store::datetime::fromDate(QDate(year, month, dayOfMonth));
}

// The name a user would give the focused control: the page control for its tab bar.
QString focusName() {
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return QStringLiteral("(none)");
    if (qobject_cast<QTabBar*>(focus))
        return focus->parentWidget()->objectName();
    return focus->objectName();
}

void typeInto(QWidget* window, const QString& field, const QString& keys) {
    auto* edit = component(window, field);
    edit->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        line->selectAll();
    QTest::keyClicks(edit, keys);
}

void pressOk(QWidget* window) {
    QTest::mouseClick(component<QPushButton>(window, QStringLiteral("cxButton1")), Qt::LeftButton);
}

QAction* command(const char* name) {
    return component<QAction>(Ftrelvo, QString::fromLatin1(name));
}

QStringList memoLines() {
    return component<QPlainTextEdit>(Ftrelvo, QStringLiteral("Memo1"))
        ->toPlainText()
        .split(QLatin1Char('\n'));
}

} // namespace

// The contact editor and the New, Edit and Delete commands, driven through the real main window.
class TestNewPerson : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowLooksAsDesigned();
    void fields_data();
    void fields();
    void privateInfoLayout();
    void timersLayout();
    void tabOrder_data();
    void tabOrder();
    void opensOnPrivateInfoWithTheFocusOnTheTabs_data();
    void opensOnPrivateInfoWithTheFocusOnTheTabs();
    void enterAndEscapeDoNotClose_data();
    void enterAndEscapeDoNotClose();

    void newThenOkWithoutTypingSavesNothing();
    void newWithAFirstNameSavesExactlyThat();
    void newWithAValueTypedAndErasedSavesAnEmptyContact();
    void editWithoutChangeSavesNothingAndReReads();
    void editOfThePhoneIsSavedAndShownInThePanel();
    void editOnAnEmptyTableBeginsANewContact();
    void closedByTheWindowManagerDoesWhatOkDoes_data();
    void closedByTheWindowManagerDoesWhatOkDoes();
    void enterOnOkPressesIt();
    void minimisedByTheWindowManagerComesBack();
    void deleteAsksAndOnlyYesDeletes_data();
    void deleteAsksAndOnlyYesDeletes();
    void deleteOnAnEmptyTableShowsTheError();
    void deleteWhileANewRowIsPendingDropsOnlyIt();

    void typedDatesLandAsTheirDayCounts();
    void unsetDatesOpenTheCalendarOnTheMainWindowsToday();
    void invalidDateKeepsTheEditorOpenOnThatField_data();
    void invalidDateKeepsTheEditorOpenOnThatField();
    void pasteIntoTheEditor_data();
    void pasteIntoTheEditor();
    void conflictingSaveAsksHowToGoOn_data();
    void conflictingSaveAsksHowToGoOn();
    void realConflictBoxShowsBothSides_data();
    void realConflictBoxShowsBothSides();

    void screenshots();

private:
    void openMainWindow();
    // Runs the command; act runs inside the editor's modal loop and must close it.
    void withEditor(QAction* command, const std::function<void(TfmNewPerson*)>& act);
    store::Field* field(const char* name) const {
        return Ftrelvo->tbldanni->FieldByName(QString::fromLatin1(name));
    }

    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<FakeMessageBoxes> m_boxes;
    std::unique_ptr<TFtrelvo> m_main;
};

void TestNewPerson::init() {
    m_database = std::make_unique<TestDatabase>();
    m_boxes = std::make_unique<FakeMessageBoxes>();
    store::FormatSettings::setShortDateFormat(QStringLiteral("dd.MM.yyyy"));
    store::FormatSettings::setLongDateFormat(QStringLiteral("dd.MM.yyyy"));
}

void TestNewPerson::cleanup() {
    m_main.reset();
    m_boxes.reset();
    m_database.reset();
    store::FormatSettings::resetToSystem();
}

void TestNewPerson::openMainWindow() {
    m_main = std::make_unique<TFtrelvo>();
    m_main->setGeometry(60, 40, 680, 500); // inside the offscreen screen, so nothing is clamped
    m_main->show();
    QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
    // The first activation queues the event scan; let it run before the test acts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

void TestNewPerson::withEditor(QAction* command, const std::function<void(TfmNewPerson*)>& act) {
    const ModalDriver<TfmNewPerson> shown([&](TfmNewPerson* editor) {
        QTRY_COMPARE(QApplication::activeWindow(), editor);
        QCOMPARE(editor, fmNewPerson);
        act(editor);
    });
    command->trigger();
    QCOMPARE(shown.acted(), 1);
    QCOMPARE(fmNewPerson, nullptr);
}

void TestNewPerson::windowLooksAsDesigned() {
    openMainWindow();
    withEditor(command("Action7"), [this](TfmNewPerson* editor) {
        QCOMPARE(editor->objectName(), QStringLiteral("fmNewPerson"));
        QCOMPARE(editor->windowTitle(), QStringLiteral("New Person"));
        QCOMPARE(editor->size(), QSize(512, 370));
        QCOMPARE(editor->minimumSize(), editor->maximumSize());
        const Qt::WindowFlags flags = editor->windowFlags();
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        for (Qt::WindowType button : {Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint,
                                      Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint})
            QVERIFY(!flags.testFlag(button));
        QVERIFY(editor->isModal());
        QCOMPARE(editor->parentWidget(), Ftrelvo);
        const QPoint offset = editor->frameGeometry().center() - Ftrelvo->frameGeometry().center();
        QVERIFY2(offset.manhattanLength() <= 2, "centred over the main window");

        auto* pages = component<QTabWidget>(editor, QStringLiteral("PageControl1"));
        QCOMPARE(pages->size(), QSize(497, 321));
        QVERIFY(pages->y() <= 8);
        QCOMPARE(pages->tabPosition(), QTabWidget::South);
        QCOMPARE(pages->count(), 3);
        const QStringList names = {QStringLiteral("TabSheet1"), QStringLiteral("TabSheet2"),
                                   QStringLiteral("TabSheet3")};
        const QStringList titles = {QStringLiteral("Private info"), QStringLiteral("Add Info"),
                                    QStringLiteral("Timers")};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(pages->widget(i)->objectName(), names.at(i));
            QCOMPARE(pages->tabText(i), titles.at(i));
        }

        auto* ok = component<QPushButton>(editor, QStringLiteral("cxButton1"));
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QCOMPARE(ok->size(), QSize(75, 25));
        QCOMPARE(ok->geometry().right(), pages->geometry().right());
        QVERIFY(ok->y() > pages->geometry().bottom());
        QVERIFY(ok->geometry().bottom() < editor->height());
        QVERIFY(!ok->isDefault());
        QVERIFY(!ok->autoDefault());
        pressOk(editor);
    });
}

void TestNewPerson::fields_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("page");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shown");

    const QString text = QStringLiteral("widgets::DBTextEdit");
    const QString memo = QStringLiteral("widgets::DBMemo");
    const QString date = QStringLiteral("widgets::DBDateEdit");
    const QSize oneLine(121, 21);
    const QSize what(193, 21);
    auto row = [](const char* name, const QString& kind, const char* column, int page, QSize size,
                  const char* label, const char* caption, const char* shown) {
        QTest::newRow(name) << name << kind << column << page << size << label << caption << shown;
    };
    row("cxDBTextEdit1", text, "ime", 0, oneLine, "cxLabel1", "First Name", "Ana");
    row("cxDBTextEdit2", text, "prezime", 0, oneLine, "cxLabel2", "Second Name", "Maria");
    row("cxDBTextEdit3", text, "familia", 0, oneLine, "cxLabel3", "Last Name", "Petrova");
    row("cxDBDateEdit1", date, "rd", 0, oneLine, "cxLabel4", "Birth Day", "05.03.1980");
    row("cxDBMemo2", memo, "adres", 0, QSize(361, 56), "cxLabel5", "Adress", "Main St 1\nSofia");
    row("cxDBTextEdit4", text, "tel", 0, oneLine, "cxLabel6", "Phone", "111");
    row("cxDBTextEdit5", text, "tel1", 0, oneLine, "cxLabel7", "Phone", "222");
    row("cxDBTextEdit6", text, "tel2", 0, oneLine, "cxLabel8", "Phone", "333");
    row("cxDBMemo1", memo, "other", 1, QSize(473, 257), "cxLabel9", "Other Info :", "likes tea");
    row("cxDBDateEdit2", date, "timer1", 2, oneLine, "Label1", "When", "07.04.2024");
    row("cxDBDateEdit3", date, "timer2", 2, oneLine, "Label1", "When", "");
    row("cxDBDateEdit4", date, "timer3", 2, oneLine, "Label1", "When", "31.12.2025");
    row("cxDBDateEdit5", date, "timer4", 2, oneLine, "Label1", "When", "01.01.2026");
    row("cxDBTextEdit7", text, "ts1", 2, what, "Label2", "What", "book");
    row("cxDBTextEdit8", text, "ts2", 2, what, "Label2", "What", "no date");
    row("cxDBTextEdit9", text, "ts3", 2, what, "Label2", "What", "party");
    row("cxDBTextEdit10", text, "ts4", 2, what, "Label2", "What", "");
}

// Every field: its kind, column, page, size, label, and the value of the current contact.
void TestNewPerson::fields() {
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, column);
    QFETCH(int, page);
    QFETCH(QSize, size);
    QFETCH(QString, label);
    QFETCH(QString, caption);
    QFETCH(QString, shown);
    m_database->addContact({{"ime", "Ana"},
                            {"prezime", "Maria"},
                            {"familia", "Petrova"},
                            {"rd", day(1980, 3, 5)},
                            {"adres", "Main St 1\nSofia"},
                            {"tel", "111"},
                            {"tel1", "222"},
                            {"tel2", "333"},
                            {"other", "likes tea"},
                            {"timer1", day(2024, 4, 7)},
                            {"ts1", "book"},
                            {"ts2", "no date"},
                            {"timer3", day(2025, 12, 31)},
                            {"ts3", "party"},
                            {"timer4", day(2026, 1, 1)}});
    openMainWindow();
    withEditor(command("Action7"), [&](TfmNewPerson* editor) {
        auto* field = component(editor, name);
        QCOMPARE(QString::fromLatin1(field->metaObject()->className()), className);
        QCOMPARE(field->property("dataField").toString(), column);
        QCOMPARE(field->size(), size);
        auto* pages = component<QTabWidget>(editor, QStringLiteral("PageControl1"));
        QVERIFY(pages->widget(page)->isAncestorOf(field));
        QString text;
        if (auto* memo = qobject_cast<QPlainTextEdit*>(field))
            text = memo->toPlainText();
        else if (auto* date = qobject_cast<DBDateEdit*>(field))
            text = date->entry() == widgets::DateEntry::Empty ? QString() : date->text();
        else
            text = qobject_cast<QLineEdit*>(field)->text();
        QCOMPARE(text, shown);

        auto* caption_ = component<QLabel>(editor, label);
        QCOMPARE(caption_->text(), caption);
        QCOMPARE(caption_->parentWidget(), field->parentWidget());
        if (page == 2) { // headings stand over their column
            QVERIFY(caption_->geometry().bottom() < field->y());
            QCOMPARE(caption_->x(), field->x());
        } else if (page == 1) { // the notes' label stands over them
            QVERIFY(caption_->geometry().bottom() < field->y());
        } else {
            QVERIFY(caption_->alignment().testFlag(Qt::AlignRight));
            QVERIFY(caption_->geometry().right() < field->x());
            QCOMPARE(caption_->y(), field->y());
        }
        QCOMPARE(Ftrelvo->tbldanni->State(), DataSetState::Browse);
        pressOk(editor);
    });
}

void TestNewPerson::privateInfoLayout() {
    openMainWindow();
    withEditor(command("Action7"), [](TfmNewPerson* editor) {
        auto g = [editor](const char* name) {
            return component(editor, QString::fromLatin1(name))->geometry();
        };
        QCOMPARE(g("cxDBTextEdit1").x(), g("cxDBTextEdit2").x());
        QCOMPARE(g("cxDBTextEdit2").x(), g("cxDBTextEdit3").x());
        QVERIFY(g("cxDBTextEdit1").bottom() < g("cxDBTextEdit2").top());
        QVERIFY(g("cxDBTextEdit2").bottom() < g("cxDBTextEdit3").top());
        QVERIFY(g("cxLabel4").left() > g("cxDBTextEdit2").right());
        QCOMPARE(g("cxDBDateEdit1").y(), g("cxDBTextEdit2").y());
        auto* bevel = component<QFrame>(editor, QStringLiteral("Bevel1"));
        QCOMPARE(bevel->frameShape(), QFrame::HLine);
        QVERIFY(bevel->geometry().top() > g("cxDBTextEdit3").bottom());
        QVERIFY(bevel->geometry().bottom() < g("cxDBMemo2").top());
        QVERIFY(bevel->width() >= g("cxDBMemo2").right() - g("cxLabel1").left());
        QVERIFY(g("cxDBMemo2").bottom() < g("cxDBTextEdit4").top());
        QVERIFY(g("cxDBTextEdit4").bottom() < g("cxDBTextEdit5").top());
        QVERIFY(g("cxDBTextEdit5").bottom() < g("cxDBTextEdit6").top());
        QCOMPARE(g("cxDBTextEdit4").x(), g("cxDBTextEdit1").x());
        QVERIFY(g("cxDBTextEdit6").bottom() <= component(editor, "TabSheet1")->height());
        pressOk(editor);
    });
}

void TestNewPerson::timersLayout() {
    openMainWindow();
    withEditor(command("Action7"), [](TfmNewPerson* editor) {
        auto frame = [editor](const char* name) {
            return component<QFrame>(editor, QString::fromLatin1(name));
        };
        auto g = [editor](const QString& name) {
            return component(editor, name)->geometry();
        };
        const QRect divider = frame("Bevel7")->geometry();
        QCOMPARE(frame("Bevel7")->frameShape(), QFrame::VLine);
        const QStringList rules = {"Bevel6", "Bevel2", "Bevel8", "Bevel9", "Bevel3"};
        for (const QString& rule : rules)
            QCOMPARE(component<QFrame>(editor, rule)->frameShape(), QFrame::HLine);
        QVERIFY(g("Bevel6").top() > g("Label1").bottom());
        QVERIFY(g("Bevel6").top() > g("Label2").bottom());
        for (int row = 0; row < 4; ++row) {
            const QRect when = g(QStringLiteral("cxDBDateEdit%1").arg(row + 2));
            const QRect what = g(QStringLiteral("cxDBTextEdit%1").arg(row + 7));
            QCOMPARE(what.y(), when.y());
            QVERIFY(when.right() < divider.left());
            QVERIFY(what.left() > divider.right());
            QVERIFY(g(rules.at(row)).bottom() < when.top());
            QVERIFY(g(rules.at(row + 1)).top() > when.bottom());
            QVERIFY(g(rules.at(row + 1)).left() <= when.left());
            QVERIFY(g(rules.at(row + 1)).right() >= what.right());
        }
        QVERIFY(divider.top() <= g("Label1").top());
        QVERIFY(divider.bottom() >= g("Bevel3").top());
        pressOk(editor);
    });
}

void TestNewPerson::tabOrder_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("Private info") << 0
                                  << QStringList{"cxDBTextEdit1", "cxDBTextEdit2", "cxDBTextEdit3",
                                                 "cxDBMemo2",     "cxDBTextEdit4", "cxDBTextEdit5",
                                                 "cxDBTextEdit6", "cxDBDateEdit1", "cxButton1",
                                                 "PageControl1"};
    QTest::newRow("Add Info") << 1 << QStringList{"cxDBMemo1", "cxButton1", "PageControl1"};
    QTest::newRow("Timers") << 2 << QStringList{"cxDBDateEdit2", "cxDBDateEdit3",  "cxDBDateEdit4",
                                                "cxDBDateEdit5", "cxDBTextEdit7",  "cxDBTextEdit8",
                                                "cxDBTextEdit9", "cxDBTextEdit10", "cxButton1",
                                                "PageControl1"};
}

// From the page control's tabs, Tab walks the page's fields, then OK, then back to the tabs.
void TestNewPerson::tabOrder() {
    QFETCH(int, page);
    QFETCH(QStringList, order);
    openMainWindow();
    withEditor(command("Action7"), [&](TfmNewPerson* editor) {
        auto* pages = component<QTabWidget>(editor, QStringLiteral("PageControl1"));
        pages->setCurrentIndex(page);
        pages->setFocus();
        QStringList visited;
        for (int i = 0; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << focusName();
        }
        QCOMPARE(visited, order);
        QCOMPARE(Ftrelvo->tbldanni->State(), DataSetState::Browse);
        pressOk(editor);
    });
}

void TestNewPerson::opensOnPrivateInfoWithTheFocusOnTheTabs_data() {
    QTest::addColumn<bool>("newContact");
    QTest::newRow("New Contact") << true;
    QTest::newRow("Edit") << false;
}

void TestNewPerson::opensOnPrivateInfoWithTheFocusOnTheTabs() {
    QFETCH(bool, newContact);
    m_database->addContact({{"ime", "Ana"}});
    openMainWindow();
    QAction* opener = command(newContact ? "Action1" : "Action7");
    for (int opening = 0; opening < 2; ++opening) {
        withEditor(
            opener,
            [](TfmNewPerson* editor) {
                QCOMPARE(editor->windowTitle(), QStringLiteral("New Person"));
                auto* pages = component<QTabWidget>(editor, QStringLiteral("PageControl1"));
                QCOMPARE(pages->currentIndex(), 0);
                QCOMPARE(QApplication::focusWidget(), pages->tabBar());
                pages->setCurrentIndex(2); // the next opening starts on the first page again
                pressOk(editor);
            });
    }
}

void TestNewPerson::enterAndEscapeDoNotClose_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::newRow("Enter in First Name") << "cxDBTextEdit1" << int(Qt::Key_Return);
    QTest::newRow("keypad Enter in a phone") << "cxDBTextEdit6" << int(Qt::Key_Enter);
    QTest::newRow("Enter in Birth Day") << "cxDBDateEdit1" << int(Qt::Key_Return);
    QTest::newRow("Escape in First Name") << "cxDBTextEdit1" << int(Qt::Key_Escape);
    QTest::newRow("Escape on the tabs") << "PageControl1" << int(Qt::Key_Escape);
    QTest::newRow("Escape in the address") << "cxDBMemo2" << int(Qt::Key_Escape);
}

void TestNewPerson::enterAndEscapeDoNotClose() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    m_database->addContact({{"ime", "Ana"}});
    openMainWindow();
    bool stayedOpen = false;
    withEditor(command("Action7"), [&](TfmNewPerson* editor) {
        component(editor, focus)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        stayedOpen = editor->isVisible() && editor->result() == QDialog::Rejected;
        pressOk(editor);
    });
    QVERIFY(stayedOpen);
    QCOMPARE(m_database->count(QStringLiteral("danni")), 1);
    QVERIFY(m_boxes->errors.isEmpty());
}

void TestNewPerson::unsetDatesOpenTheCalendarOnTheMainWindowsToday() {
    openMainWindow();
    const ManualClock clock(QDateTime(QDate(2031, 5, 17), QTime(9, 0)));
    m_main->setClock(&clock);
    withEditor(command("Action1"), [](TfmNewPerson* editor) {
        const auto dates = editor->findChildren<DBDateEdit*>();
        QCOMPARE(dates.size(), 5);
        for (DBDateEdit* date : dates) {
            date->showCalendar();
            QTRY_VERIFY(date->calendar()->isVisible());
            QCOMPARE(date->calendar()->selectedDate(), QDate(2031, 5, 17));
            date->calendar()->hide();
        }
        pressOk(editor);
    });
    QVERIFY(m_boxes->errors.isEmpty());
}

void TestNewPerson::newThenOkWithoutTypingSavesNothing() {
    m_database->addContact({{"ime", "Ana"}});
    openMainWindow();
    withEditor(command("Action1"), [](TfmNewPerson* editor) {
        QCOMPARE(Ftrelvo->tbldanni->State(), DataSetState::Insert);
        QCOMPARE(component<QLineEdit>(editor, QStringLiteral("cxDBTextEdit1"))->text(), QString());
        pressOk(editor);
    });
    QCOMPARE(m_database->count(QStringLiteral("danni")), 1);
    QCOMPARE(Ftrelvo->tbldanni->State(), DataSetState::Browse);
    QCOMPARE(Ftrelvo->tbldanni->RecordCount(), 1);
    QVERIFY(m_boxes->errors.isEmpty());
}

void TestNewPerson::newWithAFirstNameSavesExactlyThat() {
    m_database->addContact({{"ime", "Boris"}, {"tel", "222"}});
    openMainWindow();
    withEditor(command("Action1"), [](TfmNewPerson* editor) {
        typeInto(editor, QStringLiteral("cxDBTextEdit1"), QStringLiteral("Ana"));
        pressOk(editor);
    });
    QVERIFY(m_boxes->errors.isEmpty());
    QCOMPARE(m_database->count(QStringLiteral("danni")), 2);
    QCOMPARE(Ftrelvo->tbldanni->State(), DataSetState::Browse);
    QCOMPARE(Ftrelvo->tbldanni->RecordCount(), 2);
    const int id = field("id")->AsInteger();
    QVERIFY(id > 0);
    QCOMPARE(field("ime")->AsWideString(), QStringLiteral("Ana"));
    const QString table = QStringLiteral("danni");
    QCOMPARE(m_database->value(table, QStringLiteral("ime"), id).toString(), QStringLiteral("Ana"));
    for (const char* column :
         {"prezime", "familia", "rd", "other", "adres", "tel", "tel1", "tel2", "timer1", "timer2",
          "timer3", "timer4", "ts1", "ts2", "ts3", "ts4", "status"})
        QVERIFY2(m_database->value(table, QString::fromLatin1(column), id).isNull(), column);
}

// The row holds a change once a value was written, even when it was emptied again.
void TestNewPerson::newWithAValueTypedAndErasedSavesAnEmptyContact() {
    openMainWindow();
    withEditor(command("Action1"), [](TfmNewPerson* editor) {
        typeInto(editor, QStringLiteral("cxDBTextEdit1"), QStringLiteral("A"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        pressOk(editor);
    });
    QVERIFY(m_boxes->errors.isEmpty());
    QCOMPARE(m_database->count(QStringLiteral("danni")), 1);
    const int id = field("id")->AsInteger();
    QVERIFY(id > 0);
    QVERIFY(m_database->value(QStringLiteral("danni"), QStringLiteral("ime"), id).isNull());
}

void TestNewPerson::editWithoutChangeSavesNothingAndReReads() {
    const qint64 id = m_database->addContact({{"ime", "Ana"}, {"tel", "111"}});
    openMainWindow();
    withEditor(command("Action7"), [&](TfmNewPerson* editor) {
        QCOMPARE(component<QLineEdit>(editor, QStringLiteral("cxDBTextEdit4"))->text(),
                 QStringLiteral("111"));
        // Another program changes the contact meanwhile; OK reads it again.
        m_database->execute(QStringLiteral("UPDATE danni SET tel = '999' WHERE id = ?"), {id});
        pressOk(editor);
    });
    QVERIFY(m_boxes->errors.isEmpty());
    QCOMPARE(Ftrelvo->tbldanni->State(), DataSetState::Browse);
    QCOMPARE(field("tel")->AsWideString(), QStringLiteral("999"));
    QCOMPARE(m_database->value(QStringLiteral("danni"), QStringLiteral("ime"), id).toString(),
             QStringLiteral("Ana"));
    QVERIFY(memoLines().contains(QStringLiteral("phones: {999} / {} / {}")));
}

void TestNewPerson::editOfThePhoneIsSavedAndShownInThePanel() {
    const qint64 id = m_database->addContact({{"ime", "Ana"}, {"tel", "111"}});
    openMainWindow();
    withEditor(command("Action7"), [](TfmNewPerson* editor) {
        typeInto(editor, QStringLiteral("cxDBTextEdit4"), QStringLiteral("0888"));
        QCOMPARE(Ftrelvo->tbldanni->State(), DataSetState::Edit);
        // Each value written refreshes the panel behind the editor.
        QVERIFY(memoLines().contains(QStringLiteral("phones: {0888} / {} / {}")));
        pressOk(editor);
    });
    QVERIFY(m_boxes->errors.isEmpty());
    QCOMPARE(m_database->value(QStringLiteral("danni"), QStringLiteral("tel"), id).toString(),
             QStringLiteral("0888"));
    QCOMPARE(Ftrelvo->tbldanni->State(), DataSetState::Browse);
    QVERIFY(memoLines().contains(QStringLiteral("phones: {0888} / {} / {}")));
}

void TestNewPerson::editOnAnEmptyTableBeginsANewContact() {
    openMainWindow();
    withEditor(command("Action7"), [](TfmNewPerson* editor) {
        for (const char* name : {"cxDBTextEdit1", "cxDBTextEdit4", "cxDBDateEdit1"})
            QCOMPARE(component<QLineEdit>(editor, QString::fromLatin1(name))->text().remove('.'),
                     QString());
        QCOMPARE(Ftrelvo->tbldanni->State(), DataSetState::Browse);
        typeInto(editor, QStringLiteral("cxDBTextEdit1"), QStringLiteral("Ana"));
        QCOMPARE(Ftrelvo->tbldanni->State(), DataSetState::Insert);
        typeInto(editor, QStringLiteral("cxDBTextEdit4"), QStringLiteral("5"));
        pressOk(editor);
    });
    QVERIFY(m_boxes->errors.isEmpty());
    QCOMPARE(m_database->count(QStringLiteral("danni")), 1);
    const int id = field("id")->AsInteger();
    QCOMPARE(m_database->value(QStringLiteral("danni"), QStringLiteral("ime"), id).toString(),
             QStringLiteral("Ana"));
    QCOMPARE(m_database->value(QStringLiteral("danni"), QStringLiteral("tel"), id).toString(),
             QStringLiteral("5"));
}

// A close request from the system leaves the row pending with what was typed; the next move
// saves it.
void TestNewPerson::closedByTheWindowManagerDoesWhatOkDoes_data() {
    QTest::addColumn<QString>("name");  // the field typed into
    QTest::addColumn<QString>("typed"); // refused when it is no date
    QTest::addColumn<int>("page");
    QTest::newRow("a first name") << "cxDBTextEdit1"
                                  << "Zed" << 0;
    QTest::newRow("an impossible Birth Day") << "cxDBDateEdit1"
                                             << "31022024" << 0;
    QTest::newRow("an impossible When") << "cxDBDateEdit3"
                                        << "30022024" << 2;
}

// A window manager that still closes the editor (Alt+F4, its task bar): the window does what OK
// does, and refuses an impossible date as OK does, with that field brought forward.
void TestNewPerson::closedByTheWindowManagerDoesWhatOkDoes() {
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(int, page);
    m_database->addContact({{"ime", "Ana"}});
    m_database->addContact({{"ime", "Boris"}});
    openMainWindow();
    const bool isDate = name.startsWith(QLatin1String("cxDBDateEdit"));
    bool stayedOpen = false;
    withEditor(command("Action1"), [&](TfmNewPerson* editor) {
        auto* pages = component<QTabWidget>(editor, QStringLiteral("PageControl1"));
        pages->setCurrentIndex(page);
        typeInto(editor, QStringLiteral("cxDBTextEdit1"), QStringLiteral("Zed"));
        typeInto(editor, name, typed);
        pages->setCurrentIndex(1);
        editor->windowHandle()->close();
        stayedOpen = editor->isVisible();
        if (!stayedOpen)
            return;
        QCOMPARE(pages->currentIndex(), page);
        QCOMPARE(QApplication::focusWidget(), component(editor, name));
        typeInto(editor, name, QStringLiteral("28022024"));
        editor->windowHandle()->close();
        QVERIFY(!editor->isVisible());
    });
    QCOMPARE(stayedOpen, isDate);
    QCOMPARE(m_boxes->errors.size(), isDate ? 1 : 0);
    QCOMPARE(Ftrelvo->tbldanni->State(), DataSetState::Browse);
    QCOMPARE(m_database->count(QStringLiteral("danni")), 3);
    QCOMPARE(field("ime")->AsWideString(), QStringLiteral("Zed"));
}

void TestNewPerson::enterOnOkPressesIt() {
    const qint64 id = m_database->addContact({{"ime", "Ana"}});
    openMainWindow();
    bool closed = false;
    withEditor(command("Action7"), [&](TfmNewPerson* editor) {
        typeInto(editor, QStringLiteral("cxDBTextEdit4"), QStringLiteral("0888"));
        auto* ok = component<QPushButton>(editor, QStringLiteral("cxButton1"));
        ok->setFocus();
        QTest::keyClick(ok, Qt::Key_Return);
        closed = !editor->isVisible();
    });
    QVERIFY(closed);
    QCOMPARE(m_database->value(QStringLiteral("danni"), QStringLiteral("tel"), id).toString(),
             QStringLiteral("0888"));
}

// A window manager that still offers minimise hides the main window with the editor; both come
// back, with what was typed, instead of leaving an empty screen.
void TestNewPerson::minimisedByTheWindowManagerComesBack() {
    m_database->addContact({{"ime", "Ana"}});
    openMainWindow();
    bool restored = false;
    withEditor(command("Action7"), [&](TfmNewPerson* editor) {
        typeInto(editor, QStringLiteral("cxDBTextEdit4"), QStringLiteral("0888"));
        Ftrelvo->setWindowState(Qt::WindowMinimized);
        editor->setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(!editor->isMinimized() && !Ftrelvo->isMinimized());
        restored = editor->isVisible() && Ftrelvo->isVisible();
        QCOMPARE(component<QLineEdit>(editor, QStringLiteral("cxDBTextEdit4"))->text(),
                 QStringLiteral("0888"));
        component<QPushButton>(editor, QStringLiteral("cxButton1"))->click();
    });
    QVERIFY(restored);
}

void TestNewPerson::deleteAsksAndOnlyYesDeletes_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("No") << "No" << false;
    QTest::newRow("Escape") << "Escape" << false;
    QTest::newRow("Yes") << "Yes" << true;
    QTest::newRow("Enter (Yes is the default)") << "Enter" << true;
}

// Through the real confirmation box.
void TestNewPerson::deleteAsksAndOnlyYesDeletes() {
    QFETCH(QString, answer);
    QFETCH(bool, deleted);
    m_boxes.reset();
    const qint64 ana = m_database->addContact({{"ime", "Ana"}, {"tel", "111"}});
    m_database->addContact({{"ime", "Boris"}, {"tel", "222"}});
    m_database->addLoan({{"what", "book"}, {"client_ID", ana}});
    openMainWindow();
    Ftrelvo->tbldanni->First();
    QCOMPARE(field("ime")->AsWideString(), QStringLiteral("Ana"));

    bool asked = false;
    const ModalDriver<QMessageBox> confirmation([&](QMessageBox* box) {
        asked = box->windowTitle() == QStringLiteral("Confirm") &&
                box->text() == QStringLiteral("Deleting person,are you sure?") &&
                box->icon() == QMessageBox::Question &&
                box->defaultButton() == box->button(QMessageBox::Yes) &&
                box->escapeButton() == box->button(QMessageBox::No);
        if (answer == QStringLiteral("Escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else if (answer == QStringLiteral("Enter"))
            QTest::keyClick(box, Qt::Key_Return);
        else
            box->button(answer == QStringLiteral("Yes") ? QMessageBox::Yes : QMessageBox::No)
                ->click();
    });
    command("Action6")->trigger();
    QVERIFY(asked);
    QCOMPARE(m_database->count(QStringLiteral("danni")), deleted ? 1 : 2);
    QCOMPARE(Ftrelvo->tbldanni->RecordCount(), deleted ? 1 : 2);
    QCOMPARE(m_database->count(QStringLiteral("zaemi")), 1);
    const QString current = deleted ? QStringLiteral("Boris") : QStringLiteral("Ana");
    QCOMPARE(field("ime")->AsWideString(), current);
    if (deleted)
        QVERIFY(memoLines().contains(QStringLiteral("phones: {222} / {} / {}")));
}

void TestNewPerson::deleteOnAnEmptyTableShowsTheError() {
    openMainWindow();
    m_boxes->confirmAnswer = true;
    command("Action6")->trigger();
    QCOMPARE(m_boxes->questions, QStringList{QStringLiteral("Deleting person,are you sure?")});
    QCOMPARE(m_boxes->errors, QStringList{QStringLiteral(
                                  "tbldanni: Cannot perform this operation on an empty dataset.")});
    QCOMPARE(m_database->count(QStringLiteral("danni")), 0);
    QCOMPARE(Ftrelvo->tbldanni->State(), DataSetState::Browse);
}

void TestNewPerson::deleteWhileANewRowIsPendingDropsOnlyIt() {
    m_database->addContact({{"ime", "Ana"}});
    m_database->addContact({{"ime", "Boris"}});
    openMainWindow();
    // As "New Contact" leaves it when its save is refused.
    Ftrelvo->tbldanni->Append();
    field("ime")->setAsString(QStringLiteral("Zed"));
    QCOMPARE(Ftrelvo->tbldanni->State(), DataSetState::Insert);
    m_boxes->confirmAnswer = true;
    command("Action6")->trigger();
    QVERIFY(m_boxes->errors.isEmpty());
    QCOMPARE(Ftrelvo->tbldanni->State(), DataSetState::Browse);
    QCOMPARE(Ftrelvo->tbldanni->RecordCount(), 2);
    QCOMPARE(m_database->count(QStringLiteral("danni")), 2);
    Ftrelvo->tbldanni->Refresh();
    QCOMPARE(m_database->count(QStringLiteral("danni")), 2);
}

void TestNewPerson::typedDatesLandAsTheirDayCounts() {
    // The shared entry format was first computed before the program set its own date format;
    // the editor's creation brings it in line.
    store::FormatSettings::setShortDateFormat(QStringLiteral("M/d/yy"));
    widgets::DateEntryFormat::instance().recompute();
    store::FormatSettings::setShortDateFormat(QStringLiteral("dd.MM.yyyy"));
    const qint64 id = m_database->addContact({{"ime", "Ana"}, {"timer3", day(2000, 1, 1)}});
    openMainWindow();
    withEditor(command("Action7"), [](TfmNewPerson* editor) {
        auto* birthDay = component<DBDateEdit>(editor, QStringLiteral("cxDBDateEdit1"));
        birthDay->setFocus();
        QCOMPARE(birthDay->inputMask(), QStringLiteral("99\\.99\\.9999;_"));
        typeInto(editor, QStringLiteral("cxDBDateEdit1"), QStringLiteral("05031980"));
        component<QTabWidget>(editor, QStringLiteral("PageControl1"))->setCurrentIndex(2);
        typeInto(editor, QStringLiteral("cxDBDateEdit2"), QStringLiteral("29022024"));
        auto* third = component<DBDateEdit>(editor, QStringLiteral("cxDBDateEdit4"));
        third->setFocus();
        third->selectAll();
        QTest::keyClick(third, Qt::Key_Delete);
        pressOk(editor);
    });
    QVERIFY(m_boxes->errors.isEmpty());
    const QString table = QStringLiteral("danni");
    QCOMPARE(m_database->value(table, QStringLiteral("rd"), id).toDouble(), day(1980, 3, 5));
    QCOMPARE(m_database->value(table, QStringLiteral("timer1"), id).toDouble(), day(2024, 2, 29));
    QVERIFY(m_database->value(table, QStringLiteral("timer3"), id).isNull());
    QVERIFY(memoLines().contains(QStringLiteral("Born: 05.03.1980")));
}

void TestNewPerson::invalidDateKeepsTheEditorOpenOnThatField_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("page");
    QTest::newRow("Birth Day") << "cxDBDateEdit1"
                               << "rd" << 0;
    QTest::newRow("third When") << "cxDBDateEdit4"
                                << "timer3" << 2;
}

// A date that is no calendar date never reaches the row: OK names it, brings its field forward
// and keeps the window open with the text as typed, so that it can be corrected.
void TestNewPerson::invalidDateKeepsTheEditorOpenOnThatField() {
    QFETCH(QString, name);
    QFETCH(QString, column);
    QFETCH(int, page);
    const qint64 id = m_database->addContact({{"ime", "Ana"}});
    openMainWindow();
    bool stayedOpen = false;
    withEditor(command("Action7"), [&](TfmNewPerson* editor) {
        auto* pages = component<QTabWidget>(editor, QStringLiteral("PageControl1"));
        pages->setCurrentIndex(page);
        typeInto(editor, name, QStringLiteral("31022024"));
        pages->setCurrentIndex(1);
        auto* date = component<DBDateEdit>(editor, name);
        QCOMPARE(date->toolTip(), QStringLiteral("'31.02.2024' is not a valid date"));
        pressOk(editor);
        stayedOpen = editor->isVisible();
        QCOMPARE(m_boxes->errors, QStringList{QStringLiteral("'31.02.2024' is not a valid date.")});
        QCOMPARE(pages->currentIndex(), page);
        QCOMPARE(QApplication::focusWidget(), date);
        QCOMPARE(date->text(), QStringLiteral("31.02.2024"));
        QVERIFY(field(qPrintable(column))->IsNull());
        typeInto(editor, name, QStringLiteral("28022024"));
        pressOk(editor);
    });
    QVERIFY(stayedOpen);
    QCOMPARE(m_boxes->errors.size(), 1);
    QCOMPARE(m_database->value(QStringLiteral("danni"), column, id).toDouble(), day(2024, 2, 28));
}

void TestNewPerson::pasteIntoTheEditor_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<bool>("refused");
    QTest::newRow("250 letters into First Name") << "cxDBTextEdit1"
                                                 << "ime" << QString(250, u'x') << "Ana" << true;
    QTest::newRow("a line break into a phone") << "cxDBTextEdit4"
                                               << "tel"
                                               << "0888\n123"
                                               << "0888 123" << false;
}

// Nothing pasted is cut or stored with line breaks: it fits whole, one-line, or it is refused
// with the reason on the field, and OK saves what the field shows.
void TestNewPerson::pasteIntoTheEditor() {
    QFETCH(QString, name);
    QFETCH(QString, column);
    QFETCH(QString, pasted);
    QFETCH(QString, saved);
    QFETCH(bool, refused);
    const qint64 id = m_database->addContact({{"ime", "Ana"}, {"tel", "111"}});
    openMainWindow();
    withEditor(command("Action7"), [&](TfmNewPerson* editor) {
        auto* edit = component<QLineEdit>(editor, name);
        edit->setFocus();
        edit->selectAll();
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keySequence(edit, QKeySequence::Paste);
        QCOMPARE(edit->text(), saved);
        QCOMPARE(edit->toolTip().isEmpty(), !refused);
        if (refused)
            QVERIFY(
                editor->grab().save(QDir(QCoreApplication::applicationDirPath())
                                        .filePath(QStringLiteral("newperson-paste-refused.png"))));
        pressOk(editor);
    });
    QVERIFY(m_boxes->errors.isEmpty());
    QCOMPARE(m_database->value(QStringLiteral("danni"), column, id).toString(), saved);
}

void TestNewPerson::conflictingSaveAsksHowToGoOn_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("phone");  // in the file afterwards
    QTest::addColumn<QString>("second"); // the second name in the file afterwards
    QTest::newRow("keep my values") << int(widgets::ConflictAnswer::KeepMine) << "0888"
                                    << "Maria";
    QTest::newRow("take the other version") << int(widgets::ConflictAnswer::TakeTheirs) << "555"
                                            << "";
    QTest::newRow("back to editing, then take the other version")
        << int(widgets::ConflictAnswer::BackToEditing) << "555"
        << "";
}

// Another program changed the same phone meanwhile: OK asks, naming the contact, whether to keep
// what was typed, take the other program's version, or go back to the editor with everything
// typed.
void TestNewPerson::conflictingSaveAsksHowToGoOn() {
    QFETCH(int, answer);
    QFETCH(QString, phone);
    QFETCH(QString, second);
    const qint64 id = m_database->addContact({{"ime", "Ana"}, {"tel", "111"}});
    openMainWindow();
    m_boxes->conflictAnswer = widgets::ConflictAnswer(answer);
    bool stayedOpen = false;
    withEditor(command("Action7"), [&](TfmNewPerson* editor) {
        typeInto(editor, QStringLiteral("cxDBTextEdit4"), QStringLiteral("0888"));
        typeInto(editor, QStringLiteral("cxDBTextEdit2"), QStringLiteral("Maria"));
        typeInto(editor, QStringLiteral("cxDBDateEdit1"), QStringLiteral("05031980"));
        m_database->execute(QStringLiteral("UPDATE danni SET tel = '555' WHERE id = ?"), {id});
        pressOk(editor);
        stayedOpen = editor->isVisible();
        if (!stayedOpen)
            return;
        QCOMPARE(Ftrelvo->tbldanni->State(), DataSetState::Edit);
        QCOMPARE(component<QLineEdit>(editor, QStringLiteral("cxDBTextEdit4"))->text(),
                 QStringLiteral("0888"));
        QCOMPARE(component<QLineEdit>(editor, QStringLiteral("cxDBDateEdit1"))->text(),
                 QStringLiteral("05.03.1980"));
        m_boxes->conflictAnswer = widgets::ConflictAnswer::TakeTheirs;
        pressOk(editor);
        QVERIFY(!editor->isVisible());
    });
    QCOMPARE(stayedOpen, answer == int(widgets::ConflictAnswer::BackToEditing));
    QVERIFY(m_boxes->errors.isEmpty());
    QVERIFY(!m_boxes->conflicts.isEmpty());
    // Named as read; the phone on both sides; the birth date typed into a field the other
    // program left as it was.
    const QString question = m_boxes->conflicts.first();
    QVERIFY2(question.startsWith(QStringLiteral("Another program changed the contact \"Ana\"")),
             qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("\ntel: typed \"0888\"; in the file \"555\"\n")),
             qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("\nrd: typed \"05.03.1980\"; in the file \"\"\n")),
             qPrintable(question));
    QCOMPARE(Ftrelvo->tbldanni->State(), DataSetState::Browse);
    const QString table = QStringLiteral("danni");
    QCOMPARE(m_database->value(table, QStringLiteral("tel"), id).toString(), phone);
    QCOMPARE(m_database->value(table, QStringLiteral("prezime"), id).toString(), second);
    QCOMPARE(field("tel")->AsWideString(), phone);
    QVERIFY(memoLines().contains(QStringLiteral("phones: {%1} / {} / {}").arg(phone)));
}

void TestNewPerson::realConflictBoxShowsBothSides_data() {
    QTest::addColumn<QString>("other"); // what the other program does to contact 3 meanwhile
    QTest::addColumn<QString>("press"); // in the real box
    QTest::addColumn<QStringList>("boxLines");
    QTest::addColumn<QString>("inFile"); // contact 3's first name and phone afterwards, or ""
    QTest::addColumn<QString>("shot");
    const QString deleted = QStringLiteral("DELETE FROM danni WHERE id = 3");
    const QStringList deletedLines{
        QStringLiteral("Another program deleted the contact \"Vera Ivanova\" since it was read, "
                       "so what was typed was not saved."),
        QStringLiteral("Save it again: save the contact with what was typed under its old number "
                       "3, so that whatever names that number (a contact's loans) belongs to it "
                       "again.")};
    QTest::newRow("deleted, save it again") << deleted << "keepMine" << deletedLines << "Verka/333"
                                            << "trelvo-conflict-deleted.png";
    QTest::newRow("deleted, let it go") << deleted << "takeTheirs" << deletedLines << ""
                                        << "";
    QTest::newRow("changed, keep my values")
        << QStringLiteral("UPDATE danni SET ime = 'Vesela', tel = '999' WHERE id = 3") << "keepMine"
        << QStringList{QStringLiteral("Another program changed the contact \"Vera Ivanova\" "
                                      "since it was read, so what was typed was not saved."),
                       QStringLiteral("ime: typed \"Verka\"; in the file \"Vesela\""),
                       QStringLiteral("tel: not typed here; in the file \"999\"")}
        << "Verka/999"
        << "trelvo-conflict-changed.png";
}

// Through the editor and the real box: another program deleted or changed the contact being
// edited. Saved again, the contact keeps its number and so its loans, checked in the file.
void TestNewPerson::realConflictBoxShowsBothSides() {
    QFETCH(QString, other);
    QFETCH(QString, press);
    QFETCH(QStringList, boxLines);
    QFETCH(QString, inFile);
    QFETCH(QString, shot);
    m_database->addContact({{"ime", "Ana"}});
    m_database->addContact({{"ime", "Boris"}});
    QCOMPARE(m_database->addContact({{"ime", "Vera"}, {"familia", "Ivanova"}, {"tel", "333"}}), 3);
    m_database->addLoan({{"what", "Drill"}, {"client_ID", 3}});
    m_database->addLoan({{"what", "Ladder"}, {"client_ID", 3}});
    m_boxes.reset();
    openMainWindow();
    QCOMPARE(field("id")->AsInteger(), 3);
    QString text;
    const ModalDriver<QMessageBox> box([&](QMessageBox* conflict) {
        text = conflict->text();
        const QString folder = qEnvironmentVariable("TRELVO_SCREENSHOT_DIR");
        if (!folder.isEmpty() && !shot.isEmpty())
            conflict->grab().save(QDir(folder).filePath(shot));
        conflict->findChild<QAbstractButton*>(press)->click();
    });
    withEditor(command("Action7"), [&](TfmNewPerson* editor) {
        typeInto(editor, QStringLiteral("cxDBTextEdit1"), QStringLiteral("Verka"));
        m_database->execute(other);
        pressOk(editor);
        QVERIFY(!editor->isVisible());
    });
    for (const QString& line : std::as_const(boxLines))
        QVERIFY2(text.contains(line), qPrintable(text));
    QCOMPARE(Ftrelvo->tbldanni->State(), DataSetState::Browse);
    QCOMPARE(m_database->count(QStringLiteral("danni")), inFile.isEmpty() ? 2 : 3);
    store::Statement contact(m_database->connection(),
                             QStringLiteral("SELECT ime || '/' || tel FROM danni WHERE id = 3"),
                             QString());
    QCOMPARE(contact.step() ? contact.column(0).toString() : QString(), inFile);
    store::Statement loans(m_database->connection(),
                           QStringLiteral("SELECT count(*) FROM zaemi WHERE client_ID = 3"),
                           QString());
    QVERIFY(loans.step());
    QCOMPARE(loans.column(0).toInt(), 2);
    QCOMPARE(Ftrelvo->tbldanni->RecordCount(), inFile.isEmpty() ? 2 : 3);
}

void TestNewPerson::screenshots() {
    m_database->addContact({{"ime", "Ana"},
                            {"prezime", "Maria"},
                            {"familia", "Petrova"},
                            {"rd", day(1980, 3, 5)},
                            {"adres", "Main St 1\nSofia"},
                            {"tel", "111"},
                            {"other", "likes tea"},
                            {"timer1", day(2024, 4, 7)},
                            {"ts1", "book"}});
    openMainWindow();
    const QString folder = QCoreApplication::applicationDirPath();
    withEditor(command("Action7"), [&](TfmNewPerson* editor) {
        auto* pages = component<QTabWidget>(editor, QStringLiteral("PageControl1"));
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            const QString file =
                QDir(folder).filePath(QStringLiteral("newperson-page%1.png").arg(page + 1));
            QVERIFY(editor->grab().save(file));
        }
        pressOk(editor);
    });
}

QTEST_MAIN(TestNewPerson)
#include "tst_trelvo_newperson.moc"
