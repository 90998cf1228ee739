#include "ULoans.h"

#include "MainWindowParts.h"

#include "ButtonKeys.h"
#include "DBGridColumn.h"
#include "Handlers.h"
#include "MaskedDateDelegate.h"
#include "MessageBoxes.h"
#include "RefusedEntry.h"

#include "Clock.h"
#include "DataSet.h"
#include "DataSource.h"
#include "DateTime.h"
#include "Error.h"
#include "Field.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShowEvent>

TfmLoans* fmLoans = nullptr;

namespace {

constexpr char kShowAll[] = "Show All";
constexpr char kFiltered[] = "Filtered";

// A window title reads "[*]" as the place of the modified mark; a name keeps it as typed.
QString literalTitleText(QString text) {
    return text.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

} // namespace

TfmLoans::TfmLoans(QWidget* parent)
    : QDialog(parent) {
    setupUi(this);
    bindToMainWindow(parent);
    setupGrid();
    // The window opens with the focus on the first of its tab order.
    cxButton1->setFocus();
    connect(cxButton1, &QPushButton::clicked, this, &QDialog::accept);
    widgets::connectHandler(cxButton2, &QPushButton::clicked, this, &TfmLoans::cxButton2Click);
    widgets::connectHandler(cxButton3, &QPushButton::clicked, this, &TfmLoans::cxButton3Click);
    widgets::connectHandler(cxButton4, &QPushButton::clicked, this, &TfmLoans::cxButton4Click);
    widgets::pressFocusedButtonsOnEnter(this);
}

TfmLoans::~TfmLoans() {
    // At program end the main window's data sets may be gone before this window.
    if (hasLoans())
        widgets::runHandler(this, [this] { FormDestroy(); });
}

void TfmLoans::bindToMainWindow(QWidget* mainWindow) {
    const QString asking = QStringLiteral("fmLoans");
    m_loansSource = mainWindowSource(mainWindow, "dsZaemi", asking);
    m_contactsSource = mainWindowSource(mainWindow, "DataSource1", asking);
    m_clock = mainWindowClock(mainWindow, asking);
    DBText1->setDataSource(m_contactsSource);
}

void TfmLoans::setupGrid() {
    widgets::DBTableView* view = cxGrid1DBTableView1;
    view->setDataSource(m_loansSource);
    view->installEventFilter(this);
    // Qt's palette carries the system's active title-bar colour in this role.
    view->setGridLineColor(QApplication::palette().color(QPalette::Active, QPalette::Highlight));
    cxGrid1DBTableView1DBColumn1 =
        view->addColumn(QStringLiteral("cxGrid1DBTableView1DBColumn1"), QStringLiteral("what"),
                        QStringLiteral("What"), 340);
    cxGrid1DBTableView1DBColumn3 =
        view->addColumn(QStringLiteral("cxGrid1DBTableView1DBColumn3"), QStringLiteral("date_zaem"),
                        QStringLiteral("When"), 72);
    cxGrid1DBTableView1DBColumn3->setDelegate(new widgets::MaskedDateDelegate(view));
    cxGrid1DBTableView1DBColumn4 =
        view->addColumn(QStringLiteral("cxGrid1DBTableView1DBColumn4"), QStringLiteral("date_back"),
                        QStringLiteral("Date Back"), 71);
    cxGrid1DBTableView1DBColumn4->setDelegate(new widgets::MaskedDateDelegate(view));
    cxGrid1DBTableView1DBColumn2 =
        view->addColumn(QStringLiteral("cxGrid1DBTableView1DBColumn2"), QStringLiteral("client_ID"),
                        QStringLiteral("person"), 170);
    cxGrid1DBTableView1DBColumn2->setEditable(false);
    cxGrid1DBTableView1DBColumn2->setLookup(m_contactsSource, QStringLiteral("id"),
                                            QStringLiteral("fullnames"));
}

bool TfmLoans::hasLoans() const {
    return m_loansSource && m_loansSource->dataSet();
}

store::DataSet& TfmLoans::loans() const {
    if (!hasLoans())
        throw store::Error(QStringLiteral("dsZaemi"), QStringLiteral("Missing DataSet"));
    return *m_loansSource->dataSet();
}

store::DataSet& TfmLoans::contacts() const {
    if (!m_contactsSource || !m_contactsSource->dataSet())
        throw store::Error(QStringLiteral("DataSource1"), QStringLiteral("Missing DataSet"));
    return *m_contactsSource->dataSet();
}

int TfmLoans::currentContactId() const {
    return contacts().FieldByName(QStringLiteral("id"))->AsInteger();
}

void TfmLoans::showRecordCount() {
    Label2->setText(QString::number(loans().RecordCount()));
}

void TfmLoans::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Once per showing: a return from another window or application is no new activation.
    if (!event->spontaneous())
        widgets::runHandler(this, [this] { FormActivate(); });
}

void TfmLoans::FormActivate() {
    loans().setFilter(QString());
    loans().setFilter(QStringLiteral("client_ID=") + QString::number(currentContactId()));
    loans().setFiltered(true);
    setWindowTitle(
        windowTitle() + QStringLiteral(" - ") +
        literalTitleText(contacts().FieldByName(QStringLiteral("fullnames"))->AsString()));
    showRecordCount();
}

void TfmLoans::cxButton2Click() {
    if (holdsRefusedEntry())
        return;
    loans().Append();
    loans().FieldByName(QStringLiteral("client_ID"))->setAsInteger(currentContactId());
    const QDateTime now = m_clock->now();
    loans()
        .FieldByName(QStringLiteral("date_zaem"))
        ->setAsDateTime(store::datetime::fromDateTime(now));
    showRecordCount();
}

// A delete that another program's change refused, once answered, is counted like any other.
void TfmLoans::cxButton3Click() {
    if (holdsRefusedEntry())
        return;
    loans().requireModifiable();
    if (widgets::MessageBoxes::instance().confirm(
            this, QStringLiteral("You're about DELETING current row?")) &&
        widgets::runHandler(this, [this] { loans().Delete(); }) == widgets::HandlerResult::Failed)
        return;
    showRecordCount();
}

void TfmLoans::cxButton4Click() {
    if (holdsRefusedEntry())
        return;
    const bool showAll = cxButton4->text() == QLatin1String(kShowAll);
    loans().setFiltered(!showAll);
    cxButton4->setText(QLatin1String(showAll ? kFiltered : kShowAll));
    showRecordCount();
}

// Closing saves a loan still pending in either view, so that nothing typed is lost: first the
// cell being edited, then the row. A refused entry or a refused save keeps the window open, with
// what was typed, to be corrected.
void TfmLoans::done(int result) {
    commitOpenCell();
    if (holdsRefusedEntry())
        return;
    if (widgets::runHandler(this, [this] { loans().settle(); }) == widgets::HandlerResult::Done)
        QDialog::done(result);
}

// An open cell editor gives its text to the row when it loses the focus, as when the user leaves
// the cell.
void TfmLoans::commitOpenCell() {
    const QWidget* focused = QApplication::focusWidget();
    if (focused && cxGrid1DBTableView1->viewport()->isAncestorOf(focused))
        cxGrid1DBTableView1->setFocus(Qt::OtherFocusReason);
}

// An entry the row refused is held until its cell opens again with it: a save now would store
// the row without it.
bool TfmLoans::holdsRefusedEntry() const {
    return widgets::RefusedEntry::anyHeldIn(cxGrid1DBTableView1);
}

// Escape in the list takes back the edits of a pending row, as data grids do; it is also the way
// out when a save keeps being refused. Without a pending row it closes the window.
bool TfmLoans::eventFilter(QObject* watched, QEvent* event) {
    if (watched != cxGrid1DBTableView1 || event->type() != QEvent::KeyPress ||
        static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
        return QDialog::eventFilter(watched, event);
    bool cancelled = false;
    widgets::runHandler(this, [&] { cancelled = cancelPendingRow(); });
    return cancelled;
}

bool TfmLoans::cancelPendingRow() {
    store::DataSet& rows = loans();
    if (rows.State() != store::DataSetState::Edit && rows.State() != store::DataSetState::Insert)
        return false;
    rows.Cancel();
    return true;
}

void TfmLoans::FormDestroy() {
    loans().setFiltered(false);
}
