#include "DBTableView.h"

#include "DBGridColumn.h"
#include "DBGridDelegate.h"
#include "DBGridFooter.h"
#include "DBGridModel.h"
#include "Handlers.h"

#include "DataSet.h"
#include "DataSource.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>

namespace widgets {
namespace {

class GridLineStyle : public QProxyStyle {
public:
    explicit GridLineStyle(const QColor& color)
        : m_color(color) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_Table_GridLineColor)
            return int(m_color.rgba());
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    QColor m_color;
};

bool isSearchCharacter(const QKeyEvent* event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint();
}

} // namespace

DBTableView::DBTableView(QWidget* parent)
    : QTableView(parent)
    , m_model(new DBGridModel(this))
    , m_footer(new DBGridFooter(this)) {
    setModel(m_model);
    setItemDelegate(new DBGridDelegate(this));
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollMode(ScrollPerPixel);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setEditTriggers(DoubleClicked | SelectedClicked | EditKeyPressed | AnyKeyPressed);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 5);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_footer->hide();

    connect(m_model, &DBGridModel::rowsReread, this, &DBTableView::onRowsReread);
    connect(m_model, &QAbstractItemModel::dataChanged, m_footer, qOverload<>(&QWidget::update));
    connect(horizontalHeader(), &QHeaderView::sectionResized, m_footer,
            qOverload<>(&QWidget::update));
}

DBTableView::~DBTableView() = default;

void DBTableView::setDataSource(store::DataSource* source) {
    if (dataSource())
        disconnect(dataSource(), nullptr, this, nullptr);
    m_model->setDataSource(source);
    if (source) {
        connect(
            source, &store::DataSource::dataChanged, this,
            [this](store::DataChange change) {
                if (change != store::DataChange::FieldChanged)
                    scheduleFollow();
            });
    }
    scheduleFollow();
}

store::DataSource* DBTableView::dataSource() const {
    return m_model->dataSource();
}

DBGridColumn* DBTableView::addColumn(const QString& componentName, const QString& fieldName,
                                     const QString& caption, int width) {
    auto* column = new DBGridColumn(componentName, fieldName, this);
    column->setCaption(caption);
    column->setWidth(width);
    m_columns.append(column);
    m_model->appendColumn(column);
    connect(column, &DBGridColumn::changed, this, &DBTableView::applyColumn);
    applyColumn(column);
    return column;
}

void DBTableView::setEditing(bool enabled) {
    m_model->setEditing(enabled);
}

bool DBTableView::editing() const {
    return m_model->editing();
}

void DBTableView::setSelectionStyle(const GridStyle& style) {
    QPalette colours = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Highlight, style.color);
        if (style.textColor.isValid())
            colours.setColor(group, QPalette::HighlightedText, style.textColor);
    }
    setPalette(colours);
}

void DBTableView::setSearchStyle(const GridStyle& style) {
    m_searchStyle = style;
    viewport()->update();
}

void DBTableView::setFooterStyle(const GridStyle& style) {
    m_footerStyle = style;
    m_footer->update();
}

void DBTableView::setGridLineColor(const QColor& color) {
    auto* gridStyle = new GridLineStyle(color);
    gridStyle->setParent(this);
    setStyle(gridStyle);
    delete m_gridStyle;
    m_gridStyle = gridStyle;
}

bool DBTableView::isFooterVisible() const {
    return std::any_of(
        m_columns.cbegin(), m_columns.cend(),
        [](const DBGridColumn* column) { return column->footerCount(); });
}

QString DBTableView::footerText(int column) const {
    const DBGridColumn* gridColumn = m_model->column(column);
    if (!gridColumn || !gridColumn->footerCount())
        return {};
    return QString::number(m_model->countOf(column));
}

void DBTableView::clearIncrementalSearch() {
    if (m_searchText.isEmpty())
        return;
    m_searchText.clear();
    m_searchColumn = -1;
    viewport()->update();
}

void DBTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (m_following || !current.isValid())
        return;
    if (!m_searching)
        clearIncrementalSearch();
    moveDataSet(current.row());
}

void DBTableView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 5);
    QTableView::changeEvent(event);
}

void DBTableView::focusInEvent(QFocusEvent* event) {
    // Gaining the focus without a current cell makes the first cell current; that must not move
    // the data set, whose own row the view shows.
    {
        const QScopedValueRollback following(m_following, true);
        QTableView::focusInEvent(event);
    }
    scheduleFollow();
}

void DBTableView::keyPressEvent(QKeyEvent* event) {
    if (searchKey(event))
        return;
    QTableView::keyPressEvent(event);
}

void DBTableView::mousePressEvent(QMouseEvent* event) {
    // A press below the last row or beside the last column would clear the selection while the
    // data set's row stays current, so Delete would act on a row that looks unselected.
    if (!indexAt(event->position().toPoint()).isValid()) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void DBTableView::updateGeometries() {
    // QTableView's own layout always puts the viewport's bottom edge at the frame; this one keeps
    // room for the footer under it.
    if (m_inGeometries)
        return;
    const QScopedValueRollback guard(m_inGeometries, true);
    QHeaderView* rows = verticalHeader();
    QHeaderView* columns = horizontalHeader();
    const int left = rows->isHidden() ? 0
                                      : qBound(rows->minimumWidth(), rows->sizeHint().width(),
                                               rows->maximumWidth());
    const int top = columns->isHidden()
                        ? 0
                        : qBound(columns->minimumHeight(), columns->sizeHint().height(),
                                 columns->maximumHeight());
    const int bottom = isFooterVisible() ? m_footer->sizeHint().height() : 0;
    setViewportMargins(left, top, 0, bottom);

    const QRect area = viewport()->geometry();
    rows->setGeometry(area.left() - left, area.top(), left, area.height());
    columns->setGeometry(area.left(), area.top() - top, area.width(), top);
    m_footer->setGeometry(area.left(), area.bottom() + 1, area.width(), bottom);
    m_footer->setVisible(bottom > 0);
    if (QWidget* corner = cornerButton()) {
        corner->setVisible(left > 0 && top > 0);
        corner->setGeometry(area.left() - left, area.top() - top, left, top);
    }
    if (rows->isHidden())
        QMetaObject::invokeMethod(rows, "updateGeometries");
    if (columns->isHidden())
        QMetaObject::invokeMethod(columns, "updateGeometries");

    verticalScrollBar()->setSingleStep(rows->defaultSectionSize());
    verticalScrollBar()->setPageStep(area.height());
    verticalScrollBar()->setRange(0, qMax(0, rows->length() - area.height()));
    horizontalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setPageStep(area.width());
    horizontalScrollBar()->setRange(0, qMax(0, columns->length() - area.width()));

    QAbstractItemView::updateGeometries();
}

QWidget* DBTableView::cornerButton() const {
    // QTableView's own top-left button, which it places only in its own layout.
    const auto children = findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    return children.isEmpty() ? nullptr : children.first();
}

void DBTableView::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    if (dx != 0)
        m_footer->update();
}

void DBTableView::scheduleFollow() {
    if (m_followPending)
        return;
    m_followPending = true;
    QMetaObject::invokeMethod(this, &DBTableView::followCurrentRow, Qt::QueuedConnection);
}

void DBTableView::followCurrentRow() {
    m_followPending = false;
    const store::DataSet* rows = m_model->dataSet();
    const int row = rows && rows->Active() ? rows->currentVisibleRow() : -1;
    const QScopedValueRollback following(m_following, true);
    if (row < 0 || row >= m_model->rowCount()) {
        selectionModel()->clear();
        return;
    }
    int column = currentIndex().isValid() ? currentIndex().column() : -1;
    if (column < 0) {
        const auto search = std::find_if(m_columns.cbegin(), m_columns.cend(),
                                         [](const auto* c) { return c->incrementalSearch(); });
        column = search != m_columns.cend() ? int(search - m_columns.cbegin()) : 0;
    }
    const QModelIndex target = m_model->index(row, column);
    if (currentIndex().row() != row) {
        clearIncrementalSearch();
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
    } else if (!selectionModel()->isRowSelected(row)) {
        selectionModel()->select(target,
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    scrollTo(target);
}

void DBTableView::moveDataSet(int row) {
    store::DataSet* rows = m_model->dataSet();
    if (!rows || !rows->Active() || rows->currentVisibleRow() == row)
        return;
    runHandler(this, [&] { rows->moveTo(row); });
    // A refused move (a pending row that cannot be saved) leaves the cursor where it was.
    if (rows->currentVisibleRow() != row)
        scheduleFollow();
}

bool DBTableView::searchKey(QKeyEvent* event) {
    const int column = currentIndex().column();
    const DBGridColumn* gridColumn = m_model->column(column);
    if (!gridColumn || !gridColumn->incrementalSearch() || state() == EditingState)
        return false;
    QString typed = m_searchText;
    if (event->key() == Qt::Key_Escape && !typed.isEmpty()) {
        clearIncrementalSearch();
        return true;
    }
    if (event->key() == Qt::Key_Backspace && !typed.isEmpty())
        typed.chop(1);
    else if (isSearchCharacter(event))
        typed += event->text();
    else
        return false;
    if (typed.isEmpty()) {
        clearIncrementalSearch();
        return true;
    }
    const int row = m_model->findPrefix(column, typed);
    if (row < 0)
        return true; // a letter that matches no row is not taken
    m_searchText = typed;
    m_searchColumn = column;
    {
        const QScopedValueRollback searching(m_searching, true);
        setCurrentIndex(m_model->index(row, column));
    }
    viewport()->update();
    return true;
}

void DBTableView::applyColumn(DBGridColumn* column) {
    const int index = column->index();
    if (index < 0)
        return;
    horizontalHeader()->resizeSection(index, column->width());
    setItemDelegateForColumn(index, column->delegate());
    updateGeometries();
}

void DBTableView::onRowsReread() {
    m_footer->update();
    scheduleFollow();
}

} // namespace widgets
