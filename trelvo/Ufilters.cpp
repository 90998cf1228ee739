#include "Ufilters.h"

#include "DBGridColumn.h"
#include "DBTableView.h"
#include "Handlers.h"
#include "MemoViewer.h"
#include "NamedComponent.h"

#include "Connection.h"
#include "DataSource.h"
#include "Error.h"
#include "Field.h"
#include "FieldDef.h"
#include "FormatSettings.h"
#include "Query.h"
#include "Schema.h"

#include <QDate>
#include <QLineEdit>
#include <QStyleOptionComboBox>

#include <utility>

TfmFilters* fmFilters = nullptr;

namespace {

constexpr char kWindowName[] = "fmFilters"; // names the window in its errors
constexpr char kAllContacts[] = "select *, day(rd) as bday from danni";
constexpr char kBirthMonth[] = "select *, day(rd) as bday from danni where month(rd) = :month";
constexpr char kContaining[] = "select *, day(rd) as bday from danni where contains_ci_any(:part,"
                               " ime, prezime, familia, other, adres, tel, tel1, tel2)";
constexpr char kContainingAmongIds[] =
    "select *, day(rd) as bday from danni where in_id_set(id) and contains_ci_any(:part,"
    " ime, prezime, familia, other, adres, tel, tel1, tel2)";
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

void requery(store::Query* query, const char* sql, const QString& parameter,
             const QVariant& value) {
    query->Close();
    query->setSQL(QString::fromLatin1(sql));
    query->setParameter(parameter, value);
    query->Open();
}

// Gives the connection's queries an id set for one open, cleared also when the open throws.
class IdSetScope {
public:
    IdSetScope(store::Connection* connection, std::shared_ptr<const QSet<qint64>> ids)
        : m_connection(connection) {
        m_connection->setIdSet(std::move(ids));
    }
    ~IdSetScope() { m_connection->setIdSet(nullptr); }
    IdSetScope(const IdSetScope&) = delete;
    IdSetScope& operator=(const IdSetScope&) = delete;

private:
    store::Connection* m_connection;
};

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

void TfmFilters::cxComboBox1PropertiesChange() {
    m_lastSearch = {};
    requery(qry, kBirthMonth, QStringLiteral(":month"), monthNumber(cxComboBox1->currentText()));
}

void TfmFilters::cxTextEdit1PropertiesChange() {
    const QString text = cxTextEdit1->text();
    // Forgotten first, so that a failing search leaves nothing to narrow.
    const Search previous = std::exchange(m_lastSearch, {});
    store::Connection* connection = qry->connection();
    // Read before the open: a commit in between makes the next search a full one.
    const qint64 dataVersion = connection->dataVersion();
    const bool narrowing = narrows(previous, text, dataVersion);
    {
        const IdSetScope scope(connection, narrowing ? previous.ids : nullptr);
        requery(qry, narrowing ? kContainingAmongIds : kContaining, QStringLiteral(":part"), text);
    }
    if (!text.isEmpty())
        m_lastSearch = {text, listedIds(), dataVersion};
}

bool TfmFilters::narrows(const Search& previous, const QString& text, qint64 dataVersion) {
    return previous.ids && text.contains(previous.text) && previous.dataVersion == dataVersion;
}

std::shared_ptr<const QSet<qint64>> TfmFilters::listedIds() const {
    auto ids = std::make_shared<QSet<qint64>>();
    const int rows = qry->visibleRowCount();
    ids->reserve(rows);
    for (int row = 0; row < rows; ++row)
        ids->insert(qry->valueAt(row, qryid->index()).toLongLong());
    return ids;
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
    qry = new store::Query(QStringLiteral("qry"), connection, queryFields(), this);
    dsqry = new store::DataSource(QStringLiteral("dsqry"), this);
    dsqry->setDataSet(qry);
    bindFields();
    qry->setSQL(QString::fromLatin1(kAllContacts));
    qry->Open();
}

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
    auto* contacts = widgets::namedComponent<store::DataSource>(mainWindow, "DataSource1",
                                                                QLatin1String(kWindowName));
    widgets::DBTableView* view = cxGrid1DBTableView1;
    view->setDataSource(dsqry);
    view->setEditing(false);
    cxGrid1DBTableView1id = view->addColumn(QStringLiteral("cxGrid1DBTableView1id"),
                                            QStringLiteral("id"), QStringLiteral("ID"), 40);
    cxGrid1DBTableView1id->setFooterCount(true);
    cxGrid1DBTableView1fullname =
        view->addColumn(QStringLiteral("cxGrid1DBTableView1fullname"), QStringLiteral("id"),
                        QStringLiteral("Name"), 216);
    cxGrid1DBTableView1fullname->setLookup(contacts, QStringLiteral("id"),
                                           QStringLiteral("fullnames"));
    cxGrid1DBTableView1Column1 = view->addColumn(QStringLiteral("cxGrid1DBTableView1Column1"),
                                                 QStringLiteral("bday"), QStringLiteral("Day"), 43);
    cxGrid1DBTableView1rd =
        view->addColumn(QStringLiteral("cxGrid1DBTableView1rd"), QStringLiteral("rd"),
                        QStringLiteral("Birth Day"), dateColumnWidth(view));
    cxGrid1DBTableView1rd->setDateOnly(true);
    cxGrid1DBTableView1other =
        view->addColumn(QStringLiteral("cxGrid1DBTableView1other"), QStringLiteral("other"),
                        QStringLiteral("Other"), 107);
    cxGrid1DBTableView1other->setDelegate(new widgets::MemoViewer(view));
    cxGrid1DBTableView1DBColumn1 =
        view->addColumn(QStringLiteral("cxGrid1DBTableView1DBColumn1"), QStringLiteral("adres"),
                        QStringLiteral("Adress"), 116);
}
