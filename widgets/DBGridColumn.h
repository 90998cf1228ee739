#pragma once

#include "DataSet.h"
#include "DataSource.h"

#include <QAbstractItemDelegate>
#include <QObject>
#include <QPointer>
#include <QString>

namespace widgets {

class DBTableView;

// One column of a data-bound table view, bound to a field of the view's data source by name.
// Its objectName is the component name (cxGrid1DBTableView1DBColumn1). Create it with
// DBTableView::addColumn; the view owns it.
class DBGridColumn : public QObject {
    Q_OBJECT

public:
    DBGridColumn(const QString& componentName, const QString& fieldName, DBTableView* view);

    DBTableView* view() const;
    int index() const; // position in the view

    QString fieldName() const { return m_fieldName; }
    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    int width() const { return m_width; }
    void setWidth(int width);

    // Cells can be edited when the view allows editing, the column is editable and its field can
    // be written. Edits go into the data set's row; leaving the row lets the data set settle it.
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);

    // A lookup column shows, for the key in its own field, listField of the first row of
    // listSource whose keyField equals it (empty when none does).
    void setLookup(store::DataSource* listSource, const QString& keyField,
                   const QString& listField);
    bool isLookup() const { return !m_lookupSource.isNull(); }
    store::DataSource* lookupSource() const { return m_lookupSource; }
    QString lookupKeyField() const { return m_lookupKeyField; }
    QString lookupListField() const { return m_lookupListField; }

    // Typing while a cell of this column is current moves to the first row whose text begins
    // with the typed text; the typed part is drawn in the view's search style.
    bool incrementalSearch() const { return m_incrementalSearch; }
    void setIncrementalSearch(bool enabled);

    // A date-time column that shows the calendar date alone, in the program's short date format;
    // a date that is not set (null or 0) shows as an empty cell.
    bool dateOnly() const { return m_dateOnly; }
    void setDateOnly(bool enabled);

    // The footer under this column shows the count of its non-null values.
    bool footerCount() const { return m_footerCount; }
    void setFooterCount(bool enabled);

    // A delegate of the column's own (a masked editor, a memo viewer); the view keeps ownership
    // with the column. Null puts the view's default delegate back.
    QAbstractItemDelegate* delegate() const { return m_delegate; }
    void setDelegate(QAbstractItemDelegate* delegate);

signals:
    void changed(widgets::DBGridColumn* column);

private:
    QString m_fieldName;
    QString m_caption;
    int m_width = 64;
    bool m_editable = true;
    QPointer<store::DataSource> m_lookupSource;
    QString m_lookupKeyField;
    QString m_lookupListField;
    bool m_incrementalSearch = false;
    bool m_footerCount = false;
    bool m_dateOnly = false;
    QPointer<QAbstractItemDelegate> m_delegate;
};

} // namespace widgets
