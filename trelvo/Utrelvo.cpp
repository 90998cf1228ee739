#include "Utrelvo.h"

#include "ContactTransfer.h"
#include "UAbout.h"
#include "ULoans.h"
#include "UNewPerson.h"
#include "Ufilters.h"

#include "ClockLabel.h"
#include "DBGridColumn.h"
#include "DBTableView.h"
#include "Handlers.h"
#include "MessageBoxes.h"
#include "ModalWindow.h"
#include "ProgressSteps.h"
#include "Resources.h"
#include "SingleInstance.h"
#include "StyleRepository.h"

#include "Clock.h"
#include "Connection.h"
#include "DataSource.h"
#include "DateTime.h"
#include "EventScan.h"
#include "FormatSettings.h"
#include "FullName.h"
#include "NarrowText.h"
#include "PasswordSetting.h"
#include "Schema.h"
#include "Table.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QGraphicsDropShadowEffect>
#include <QPixmap>
#include <QScopedValueRollback>

#include <utility>

TFtrelvo* Ftrelvo = nullptr;

// Q_INIT_RESOURCE must not be used inside a namespace.
static void initTrelvoResources() {
    Q_INIT_RESOURCE(trelvo);
}

namespace {

const QColor kTeal(0, 128, 128);
const QColor kRed(255, 0, 0);
const QColor kCream(247, 246, 238);
constexpr int kIdWidth = 30;
constexpr int kNameWidth = 250;

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

QString fixedDate(double value) {
    return store::datetime::calendarDate(value).toString(QLatin1String(store::kDayMonthYear));
}

} // namespace

TFtrelvo::TFtrelvo(QWidget* parent)
    : QMainWindow(parent)
    , m_clock(&store::Clock::system()) {
    widgets::initResources();
    initTrelvoResources();
    setupUi(this);
    setUpLooks();
    setUpToolbar();
    createDataComponents();
    setUpGrid();
    connectHandlers();
    openData();
    new ContactTransfer(this);
    Ftrelvo = this;
}

TFtrelvo::~TFtrelvo() {
    if (Ftrelvo == this)
        Ftrelvo = nullptr;
}

void TFtrelvo::setClock(const store::Clock* clock) {
    m_clock = clock;
    LMDInformationLabel1->setClock(clock);
}

void TFtrelvo::attachInstanceGuard(widgets::SingleInstance* guard) {
    LMDOneInstance1 = guard;
    guard->setParent(this);
    guard->setObjectName(QStringLiteral("LMDOneInstance1"));
    connect(guard, &widgets::SingleInstance::activateRequested, this,
            [this] { widgets::bringToFront(this); });
}

void TFtrelvo::setUpLooks() {
    setTextColour(Label2, kTeal);
    setTextColour(Label4, kRed);
    QPalette bar = ProgressBar1->palette();
    bar.setColor(QPalette::Highlight, kTeal);
    ProgressBar1->setPalette(bar);
    Image1->setPixmap(QPixmap(QString::fromLatin1(widgets::kLogoResource)));
    auto* shadow = new QGraphicsDropShadowEffect(Memo1);
    shadow->setOffset(2, 2);
    shadow->setBlurRadius(0);
    shadow->setColor(QColor(0, 0, 0, 110));
    Memo1->setGraphicsEffect(shadow);

    LMDInformationLabel1 = new widgets::ClockLabel(LMDStatusBar1);
    LMDInformationLabel1->setObjectName(QStringLiteral("LMDInformationLabel1"));
    // The design's width, wider where the language's names need it.
    LMDInformationLabel1->setMinimumWidth(190);
    LMDInformationLabel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    LMDStatusBar1->addWidget(LMDInformationLabel1);
    LMDStatusBar1->setStyleSheet(QStringLiteral("QStatusBar::item { border: none; }"));
}

void TFtrelvo::setUpToolbar() {
    ActionManager1 = new QActionGroup(this);
    ActionManager1->setObjectName(QStringLiteral("ActionManager1"));
    ActionManager1->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    const QList<std::pair<QAction*, QString>> items = {
        {Action1, QStringLiteral("newcontact")}, {Action7, QStringLiteral("edit")},
        {Action6, QStringLiteral("delete")},     {Action5, QStringLiteral("loans")},
        {Action8, QStringLiteral("filters")},    {Action3, QStringLiteral("checkevents")},
        {Action4, QStringLiteral("about")},      {Action2, QStringLiteral("exit")},
    };
    for (const auto& [action, icon] : items) {
        ImageList1.append(QIcon(QStringLiteral(":/trelvo/icons/%1.png").arg(icon)));
        action->setIcon(ImageList1.last());
        ActionManager1->addAction(action);
    }
    ActionToolBar1->setFixedHeight(27);
    ActionToolBar1->toggleViewAction()->setVisible(false);
    ActionToolBar1->setStyleSheet(
        QStringLiteral(
            "QToolBar#ActionToolBar1 { border: none; border-bottom: 1px solid "
            "palette(dark); spacing: 0px; padding: 0px; }"
            "QToolBar#ActionToolBar1 QToolButton { border: 1px solid transparent; "
            "padding: 1px 3px; }"
            "QToolBar#ActionToolBar1 QToolButton:hover { background: %1; "
            "border-color: palette(mid); }"
            "QToolBar#ActionToolBar1 QToolButton:pressed { background: palette(button); }")
            .arg(kCream.name()));
}

void TFtrelvo::createDataComponents() {
    ADOConnection1 = new store::Connection(QStringLiteral("ADOConnection1"), this);

    tbldanni = new store::Table(QStringLiteral("tbldanni"), ADOConnection1,
                                QString::fromLatin1(store::schema::kContactsTable),
                                store::schema::trelvoContactFields(), this);
    tbldanni->setOnCalcFields([this](store::DataSet* dataSet) { tbldanniCalcFields(dataSet); });
    tbldanni->setRowCaption(QStringLiteral("contact"), QStringLiteral("fullnames"));
    const QList<std::pair<store::Field**, const char*>> contactMembers = {
        {&tbldanniid, "id"},           {&tbldanniime, "ime"},
        {&tbldanniprezime, "prezime"}, {&tbldannifamilia, "familia"},
        {&tbldannird, "rd"},           {&tbldanniother, "other"},
        {&tbldanniadres, "adres"},     {&tbldannitel, "tel"},
        {&tbldannitel1, "tel1"},       {&tbldannitel2, "tel2"},
        {&tbldannitimer1, "timer1"},   {&tbldannitimer2, "timer2"},
        {&tbldannitimer3, "timer3"},   {&tbldannitimer4, "timer4"},
        {&tbldannits1, "ts1"},         {&tbldannits2, "ts2"},
        {&tbldannits3, "ts3"},         {&tbldannits4, "ts4"},
        {&tbldannistatus, "status"},   {&tbldannifullnames, "fullnames"},
    };
    for (const auto& [member, name] : contactMembers)
        *member = tbldanni->FieldByName(QString::fromLatin1(name));
    DataSource1 = new store::DataSource(QStringLiteral("DataSource1"), this);
    DataSource1->setDataSet(tbldanni);

    tblzaemi = new store::Table(QStringLiteral("tblzaemi"), ADOConnection1,
                                QString::fromLatin1(store::schema::kLoansTable),
                                store::schema::loanColumns(), this);
    tblzaemi->setRowCaption(QStringLiteral("loan"), QStringLiteral("what"));
    const QList<std::pair<store::Field**, const char*>> loanMembers = {
        {&tblzaemizaemi_ID, "zaemi_ID"},   {&tblzaemiwhat, "what"},
        {&tblzaemidate_zaem, "date_zaem"}, {&tblzaemidate_back, "date_back"},
        {&tblzaemiclient_ID, "client_ID"},
    };
    for (const auto& [member, name] : loanMembers)
        *member = tblzaemi->FieldByName(QString::fromLatin1(name));
    dsZaemi = new store::DataSource(QStringLiteral("dsZaemi"), this);
    dsZaemi->setDataSet(tblzaemi);

    cxStyleRepository1 = new widgets::StyleRepository(QStringLiteral("cxStyleRepository1"), this);
    cxStyleRepository1->setStyle(QStringLiteral("Search"), {kRed, {}});
    cxStyleRepository1->setStyle(QStringLiteral("Footer"), {kTeal, Qt::white});
}

void TFtrelvo::setUpGrid() {
    widgets::DBTableView* view = cxGrid1DBTableView1;
    view->setEditing(false);
    view->setDataSource(DataSource1);
    view->addColumn(QStringLiteral("cxGrid1DBTableView1id"), QStringLiteral("id"),
                    QStringLiteral("ID"), kIdWidth)
        ->setFooterCount(true);
    view->addColumn(QStringLiteral("cxGrid1DBTableView1fullnames"), QStringLiteral("fullnames"),
                    QStringLiteral("Name"), kNameWidth)
        ->setIncrementalSearch(true);
    const widgets::GridStyle footer = cxStyleRepository1->style(QStringLiteral("Footer"));
    view->setSelectionStyle(footer);
    view->setFooterStyle(footer);
    view->setSearchStyle(cxStyleRepository1->style(QStringLiteral("Search")));
}

void TFtrelvo::connectHandlers() {
    using widgets::connectHandler;
    connectHandler(Action1, &QAction::triggered, this, &TFtrelvo::Action1Execute);
    connectHandler(Action2, &QAction::triggered, this, &TFtrelvo::Action2Execute);
    connectHandler(Action3, &QAction::triggered, this, &TFtrelvo::Action3Execute);
    connectHandler(Action4, &QAction::triggered, this, &TFtrelvo::Action4Execute);
    connectHandler(Action5, &QAction::triggered, this, &TFtrelvo::Action5Execute);
    connectHandler(Action6, &QAction::triggered, this, &TFtrelvo::Action6Execute);
    connectHandler(Action7, &QAction::triggered, this, &TFtrelvo::Action7Execute);
    connectHandler(Action8, &QAction::triggered, this, &TFtrelvo::Action8Execute);
    connectHandler(DataSource1, &store::DataSource::dataChanged, this,
                   &TFtrelvo::DataSource1DataChange);
    connectHandler(cxGrid1DBTableView1, &QAbstractItemView::clicked, this,
                   &TFtrelvo::cxGrid1DBTableView1CellClick);
}

void TFtrelvo::openData() {
    store::PasswordSetting::openDatabase(*ADOConnection1,
                                         QString::fromLatin1(store::schema::kDatabaseFileName));
    tbldanni->Open();
    tblzaemi->Open();
    m_dataVersion = ADOConnection1->dataVersion();
}

bool TFtrelvo::event(QEvent* event) {
    // Only the first activation scans; coming back from a modal window, a message box, another
    // program or the minimised state does not, but shows what another program wrote meanwhile.
    if (event->type() == QEvent::WindowActivate) {
        const bool first = !std::exchange(m_activated, true);
        QMetaObject::invokeMethod(
            this,
            [this, first] {
                widgets::runHandler(this, [this, first] {
                    if (first)
                        FormActivate();
                    else
                        reloadChangedData();
                });
            },
            Qt::QueuedConnection);
    }
    return QMainWindow::event(event);
}

// Another program (a sync, an import) committed since the tables were read: they are read
// again, keeping the current contact, unless a row is being edited, which would be settled.
void TFtrelvo::reloadChangedData() {
    const qint64 version = ADOConnection1->dataVersion();
    if (version == m_dataVersion || isPending(tbldanni) || isPending(tblzaemi))
        return;
    tbldanni->Refresh();
    tblzaemi->Refresh();
    m_dataVersion = version;
}

bool TFtrelvo::isPending(const store::DataSet* dataSet) {
    const store::DataSetState state = dataSet->State();
    return state == store::DataSetState::Edit || state == store::DataSetState::Insert;
}

void TFtrelvo::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange)
        store::FormatSettings::resetToSystem();
    QMainWindow::changeEvent(event);
}

void TFtrelvo::closeEvent(QCloseEvent* event) {
    if (!settledForExit(tbldanni) || !settledForExit(tblzaemi)) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

// A pending row with changes is saved rather than lost; one without changes is dropped. One that
// cannot be saved goes only when the user lets it go; false keeps the program running.
bool TFtrelvo::settledForExit(store::DataSet* dataSet) {
    const widgets::HandlerResult result = widgets::runHandler(this, [dataSet] {
        if (dataSet->Active())
            dataSet->settle();
    });
    if (result == widgets::HandlerResult::BackToEditing)
        return false;
    if (!isPending(dataSet))
        return true;
    const QString caption = dataSet->rowCaption();
    return widgets::MessageBoxes::instance().confirmLoss(
        this, QStringLiteral("The %1%2 could not be saved. Exit and lose what was typed?")
                  .arg(dataSet->rowNoun(),
                       caption.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(caption)));
}

void TFtrelvo::FormActivate() {
    scanEvents();
    // The scan leaves the cursor on the last contact: the panel shows that one, so that Loans and
    // Edit act on the contact it shows.
    refreshDetails();
}

void TFtrelvo::scanEvents() {
    // Cleared however the scan ends, so the panel keeps following the list after a failed scan.
    const QScopedValueRollback busy(m_busy, true);
    widgets::ProgressSteps progress(ProgressBar1);
    store::ScanHooks hooks;
    hooks.start = [&progress](int rowCount) {
        progress.start(rowCount);
    };
    hooks.step = [&progress] {
        progress.step();
    };
    hooks.finish = [this, &progress] {
        progress.flush();
        Label4->setText(QString::number(tblzaemi->RecordCount()));
    };
    store::runEventScan(*tbldanni, hooks, *m_clock, [&progress](const QString& text) {
        // The bar shows the exact position while the box is open.
        progress.flush();
        widgets::MessageBoxes::instance().alert(text);
    });
}

void TFtrelvo::Action1Execute() {
    tbldanni->Append();
    widgets::showModalWindow(fmNewPerson, this);
}

void TFtrelvo::Action2Execute() {
    close();
}

void TFtrelvo::Action3Execute() {
    FormActivate();
}

void TFtrelvo::Action4Execute() {
    widgets::showModalWindow(fmAbout, this);
}

void TFtrelvo::Action5Execute() {
    widgets::showModalWindow(fmLoans, this);
    // The counters show what the window added or deleted, not the counts from before it opened.
    countLoans();
}

void TFtrelvo::Action6Execute() {
    tbldanni->requireModifiable();
    if (widgets::MessageBoxes::instance().confirm(this,
                                                  QStringLiteral("Deleting person,are you sure?")))
        tbldanni->Delete();
}

void TFtrelvo::Action7Execute() {
    tbldanni->requireModifiable();
    widgets::showModalWindow(fmNewPerson, this);
}

void TFtrelvo::Action8Execute() {
    widgets::showModalWindow(fmFilters, this);
}

void TFtrelvo::tbldanniCalcFields(store::DataSet* dataSet) {
    store::calculateFullName(dataSet);
}

void TFtrelvo::DataSource1DataChange() {
    if (!tblzaemi->Active() || m_busy)
        return;
    refreshDetails();
}

void TFtrelvo::cxGrid1DBTableView1CellClick() {
    refreshDetails();
}

void TFtrelvo::refreshDetails() {
    Memo1->clear();
    if (tbldannird->AsDateTime() != 0)
        Memo1->appendPlainText(QStringLiteral("Born: ") + fixedDate(tbldannird->AsDateTime()));
    Memo1->appendPlainText(QStringLiteral("Adress: ") + tbldanniadres->AsString());
    Memo1->appendPlainText(store::NarrowText::narrowed(QStringLiteral("phones: {%1} / {%2} / {%3}")
                                                           .arg(tbldannitel->AsWideString(),
                                                                tbldannitel1->AsWideString(),
                                                                tbldannitel2->AsWideString())));
    Memo1->appendPlainText(QStringLiteral("Other: ") + tbldanniother->AsString());
    const store::Field* const timers[] = {tbldannitimer1, tbldannitimer2, tbldannitimer3,
                                          tbldannitimer4};
    const store::Field* const texts[] = {tbldannits1, tbldannits2, tbldannits3, tbldannits4};
    static_assert(std::size(timers) == store::schema::kEventCount);
    for (int n = 0; n < store::schema::kEventCount; ++n) {
        const double when = timers[n]->AsDateTime();
        if (when == 0)
            continue;
        Memo1->appendPlainText(store::NarrowText::narrowed(
            QStringLiteral("Timer%1: ").arg(n + 1) + texts[n]->AsWideString() +
            QStringLiteral(" - ") +
            store::FormatSettings::shortDateText(store::datetime::calendarDate(when))));
    }
    // A contact with long notes opens at Born, Adress and the phones, not at its last line.
    Memo1->moveCursor(QTextCursor::Start);
    countLoans();
}

void TFtrelvo::countLoans() {
    Label4->setText(QString::number(tblzaemi->RecordCount()));
    tblzaemi->setFilter(QString());
    tblzaemi->setFilter(QStringLiteral("client_ID=%1").arg(tbldanniid->AsInteger()));
    tblzaemi->setFiltered(true);
    Label2->setText(QString::number(tblzaemi->RecordCount()));
    tblzaemi->setFiltered(false);
}
