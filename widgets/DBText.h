#pragma once

#include "DataSet.h" // DataSource.h needs it for its QPointer
#include "DataSource.h"

#include <QLabel>
#include <QPointer>

namespace widgets {

// A label showing one field of the current row of a data source, as that field displays it. It
// follows every notice of the source: moves, edits, and the data set opening or closing.
class DBText : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)

public:
    explicit DBText(QWidget* parent = nullptr);

    store::DataSource* dataSource() const { return m_dataSource; }
    void setDataSource(store::DataSource* dataSource);
    QString dataField() const { return m_dataField; }
    void setDataField(const QString& fieldName);

private:
    void refresh();
    QString fieldText() const;

    QPointer<store::DataSource> m_dataSource;
    QString m_dataField;
    QMetaObject::Connection m_notices;
};

} // namespace widgets
