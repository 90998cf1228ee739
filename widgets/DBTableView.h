#pragma once

#include "GridStyle.h"

#include <QList>
#include <QPointer>
#include <QTableView>

namespace store {
class DataSource;
}

namespace widgets {

class DBGridColumn;
class DBGridFooter;
class DBGridModel;

// A data-bound table view (cxGrid1DBTableView1): shows the data set of its data source, follows
// the data set's current row and moves it when the user selects a row. Following is deferred to
// the event loop, so code may move the cursor any number of times at the cost of one update.
//
// clicked(index) is the view's cell-click event. The selected row is drawn in the selection style
// and the footer row (shown when a column counts) in the footer style.
class DBTableView : public QTableView {
    Q_OBJECT

public:
    explicit DBTableView(QWidget* parent = nullptr);
    ~DBTableView() override;

    void setDataSource(store::DataSource* source);
    store::DataSource* dataSource() const;

    DBGridColumn* addColumn(const QString& componentName, const QString& fieldName,
                            const QString& caption, int width);
    const QList<DBGridColumn*>& columns() const { return m_columns; }

    // OptionsData.Editing: off, no cell of any column can be edited.
    void setEditing(bool enabled);
    bool editing() const;

    void setSelectionStyle(const GridStyle& style);
    void setSearchStyle(const GridStyle& style);
    GridStyle searchStyle() const { return m_searchStyle; }
    void setFooterStyle(const GridStyle& style);
    GridStyle footerStyle() const { return m_footerStyle; }
    void setGridLineColor(const QColor& color);

    bool isFooterVisible() const;
    QString footerText(int column) const; // what the footer shows under a column

    // The text typed so far in an incremental search; empty when none runs.
    QString incrementalSearchText() const { return m_searchText; }
    int incrementalSearchColumn() const { return m_searchColumn; }
    void clearIncrementalSearch();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void scheduleFollow();
    void followCurrentRow();
    void moveDataSet(int row);
    bool searchKey(QKeyEvent* event);
    void applyColumn(DBGridColumn* column);
    QWidget* cornerButton() const;
    void onRowsReread();

    DBGridModel* m_model;
    DBGridFooter* m_footer;
    QStyle* m_gridStyle = nullptr;
    QList<DBGridColumn*> m_columns;
    GridStyle m_searchStyle;
    GridStyle m_footerStyle;
    QString m_searchText;
    int m_searchColumn = -1;
    bool m_followPending = false;
    bool m_following = false;
    bool m_searching = false;
    bool m_inGeometries = false;
};

} // namespace widgets
