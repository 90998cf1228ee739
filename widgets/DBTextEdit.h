#pragma once

#include <QLineEdit>

namespace store {
class DataSource;
}

namespace widgets {

class FieldLink;

// A one-line text field bound to a field of a data source's current row. Every change the user
// makes is written into the row at once; the length is limited to the field's size.
class DBTextEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)

public:
    explicit DBTextEdit(QWidget* parent = nullptr);

    FieldLink* link() const { return m_link; }
    store::DataSource* dataSource() const;
    void setDataSource(store::DataSource* dataSource);
    QString dataField() const;
    void setDataField(const QString& fieldName);

private:
    void showValue();
    void takeInput();
    void edited();

    FieldLink* m_link;
};

} // namespace widgets
