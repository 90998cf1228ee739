#include "Ufilters.h"

#include "MainWindowParts.h"

#include "DBGridColumn.h"
#include "DBTableView.h"
#include "Handlers.h"
#include "MemoViewer.h"
#include "NamedComponent.h"

#include "Connection.h"
#include "ContactSearch.h"
#include "DataSource.h"
#include "Error.h"
#include "Field.h"
#include "FieldDef.h"
#include "FormatSettings.h"
#include "KeyedQuery.h"
#include "Schema.h"

#include <QDate>
#include <QLineEdit>
#include <QStyleOptionComboBox>

#include <utility>
#include <vector>

TfmFilters* fmFilters = nullptr;

namespace {

constexpr char kWindowName[] = "fmFilters"; // names the window in its errors
constexpr char kInitialMonthText[] = "BirthDay Month Filtering";
constexpr int kDefaultColumnWidth = 64;
constexpr int kCellPadding = 12;
constexpr int kLineEditMargins = 2 * 2 + 2; // a line edit's text margins and its cursor

// The day of birth, then every column of the contacts table.
QList<store::FieldDef> queryFields() {
    QList<store::FieldDef> fields{{QStringLiteral("bday"), store::FieldType::SmallInt}};
    fields << store::schema::contactColumns();
    return fields;
}

// The month box's whole number, or null for any other text: a null month equals no month, so the
// query lists no contact, and the text itself never reaches the SQL.
QVariant monthNumber(const QString& text) {
    bool whole = false;
    const int month = text.toInt(&whole);
    return whole ? QVariant(month) : QVariant();
}

// The toolkit's default width, widened where the font needs it to show a whole date.
int dateColumnWidth(const QWidget* view) {
    const QString widest = QDate(2000, 12, 28).toString(store::FormatSettings::shortDateFormat());
    return qMax(kDefaultColumnWidth, view->fontMetrics().horizontalAdvance(widest) + kCellPadding);
}

// Every contact with its day of birth; the boxes narrow it to some contacts' rows.
QString allContactsSql() {
    return QStringLiteral("select *, day(rd) as bday from %1")
        .arg(QLatin1String(store::schema::kContactsTable));
}

} // namespace

TfmFilters::TfmFilters(QWidget* parent)
    : QDialog(parent) {
    setupUi(this);
    setFixedSize(size());
    cxComboBox1->setCurrentIndex(-1);
    cxComboBox1->setEditText(QString::fromLatin1(kInitialMonthText));
    cxComboBox1->lineEdit()->setCursorPosition(0);
    fitMonthBox();
    setupQuery(parent);
    setupGrid(parent);
    cxGrid1DBTableView1->setFocus();
    widgets::connectHandler(cxComboBox1, &QComboBox::editTextChanged, this,
                            &TfmFilters::cxComboBox1PropertiesChange);
    widgets::connectHandler(cxTextEdit1, &QLineEdit::textChanged, this,
                            &TfmFilters::cxTextEdit1PropertiesChange);
}

TfmFilters::~TfmFilters() = default;

void TfmFilters::cxComboBox1PropertiesChange() {
    const QVariant month = monthNumber(cxComboBox1->currentText());
    list([this, month] {
        return month.isNull() ? std::vector<qint64>{} : m_contacts->bornIn(month.toInt());
    });
}

void TfmFilters::cxTextEdit1PropertiesChange() {
    list([this, text = cxTextEdit1->text()] { return m_contacts->containing(text); });
}

// The contacts are brought up to date inside the query's snapshot of the file, so that the
// listed keys and the rows read for them come from one state of it.
void TfmFilters::list(std::function<std::vector<qint64>()> keys) {
    qry->Close();
    qry->setKeySource([this, keys = std::move(keys)] {
        m_contacts->refresh();
        return keys();
    });
    qry->Open();
}

// The design's 158 pixels cut the initial text in most fonts: the box grows to show it whole, and
// the label and the search box move along.
void TfmFilters::fitMonthBox() {
    QStyleOptionComboBox option;
    option.initFrom(cxComboBox1);
    option.editable = true;
    const QFontMetrics metrics = cxComboBox1->lineEdit()->fontMetrics();
    const QSize text(metrics.horizontalAdvance(QString::fromLatin1(kInitialMonthText)) +
                         kLineEditMargins,
                     metrics.height());
    const int needed = cxComboBox1->style()
                           ->sizeFromContents(QStyle::CT_ComboBox, &option, text, cxComboBox1)
                           .width();
    const int extra = needed - cxComboBox1->width();
    if (extra <= 0)
        return;
    cxComboBox1->resize(needed, cxComboBox1->height());
    for (QWidget* follower : QWidgetList{cxLabel1, cxTextEdit1})
        follower->move(follower->x() + extra, follower->y());
}

void TfmFilters::setupQuery(QWidget* mainWindow) {
    auto* connection = widgets::namedComponent<store::Connection>(mainWindow, "ADOConnection1",
                                                                  QLatin1String(kWindowName));
    qry = new store::KeyedQuery(QStringLiteral("qry"), connection, queryFields(), this);
    m_contacts = std::make_unique<store::ContactSearch>(connection, qry->objectName());
    dsqry = new store::DataSource(QStringLiteral("dsqry"), this);
    dsqry->setDataSet(qry);
    bindFields();
    qry->setSQL(allContactsSql());
    list([this] { return m_contacts->all(); });
}

// By name, as the main window binds its own: a column added to danni moves no member.
void TfmFilters::bindFields() {
    const std::pair<store::Field**, const char*> members[] = {
        {&qrybday, "bday"},       {&qryid, "id"},           {&qryime, "ime"},
        {&qryprezime, "prezime"}, {&qryfamilia, "familia"}, {&qryrd, "rd"},
        {&qryother, "other"},     {&qryadres, "adres"},     {&qrytel, "tel"},
        {&qrytel1, "tel1"},       {&qrytel2, "tel2"},       {&qrytimer1, "timer1"},
        {&qrytimer2, "timer2"},   {&qrytimer3, "timer3"},   {&qrytimer4, "timer4"},
        {&qryts1, "ts1"},         {&qryts2, "ts2"},         {&qryts3, "ts3"},
        {&qryts4, "ts4"},         {&qrystatus, "status"},
    };
    for (const auto& [member, name] : members)
        *member = qry->FieldByName(QString::fromLatin1(name));
}

void TfmFilters::setupGrid(QWidget* mainWindow) {
    store::DataSource* contacts =
        mainWindowSource(mainWindow, "DataSource1", QLatin1String(kWindowName));
    widgets::DBTableView* view = cxGrid1DBTableView1;
    view->setDataSource(dsqry);
    view->setEditing(false);
    cxGrid1DBTableView1id = view->addColumn(QStringLiteral("cxGrid1DBTableView1id"),
                                            qryid->FieldName(), QStringLiteral("ID"), 40);
    cxGrid1DBTableView1id->setFooterCount(true);
    cxGrid1DBTableView1fullname = view->addColumn(QStringLiteral("cxGrid1DBTableView1fullname"),
                                                  qryid->FieldName(), QStringLiteral("Name"), 216);
    cxGrid1DBTableView1fullname->setLookup(contacts, qryid->FieldName(),
                                           QStringLiteral("fullnames"));
    cxGrid1DBTableView1Column1 = view->addColumn(QStringLiteral("cxGrid1DBTableView1Column1"),
                                                 qrybday->FieldName(), QStringLiteral("Day"), 43);
    cxGrid1DBTableView1rd =
        view->addColumn(QStringLiteral("cxGrid1DBTableView1rd"), qryrd->FieldName(),
                        QStringLiteral("Birth Day"), dateColumnWidth(view));
    cxGrid1DBTableView1rd->setDateOnly(true);
    cxGrid1DBTableView1other = view->addColumn(QStringLiteral("cxGrid1DBTableView1other"),
                                               qryother->FieldName(), QStringLiteral("Other"), 107);
    cxGrid1DBTableView1other->setDelegate(new widgets::MemoViewer(view));
    cxGrid1DBTableView1DBColumn1 =
        view->addColumn(QStringLiteral("cxGrid1DBTableView1DBColumn1"), qryadres->FieldName(),
                        QStringLiteral("Adress"), 116);
}
