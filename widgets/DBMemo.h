#pragma once

#include <QPlainTextEdit>

namespace store {
class DataSource;
}

namespace widgets {

class FieldLink;

// A multi-line text field bound to a field of a data source's current row. Every change the user
// makes is written into the row at once. Tab moves on to the next field, as in a form.
class DBMemo : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)

public:
    explicit DBMemo(QWidget* parent = nullptr);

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
    bool m_showing = false;
};

} // namespace widgets
