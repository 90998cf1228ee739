#pragma once

#include "DataChange.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace store {
class DataSource;
class Field;
} // namespace store

namespace widgets {

// Binds a control to one field of a data source's current row. It tells the control when to show
// the field again (the row moved, the data set changed, the field changed elsewhere), writes the
// user's input into the row, and remembers input that the row has not taken yet, so that a
// refused write loses nothing: the control keeps it until a later write succeeds.
class FieldLink : public QObject {
    Q_OBJECT

public:
    // showValue shows the current row's value in the control; takeInput writes the control's
    // input through write() and throws when it cannot (a control that only shows passes none).
    FieldLink(QWidget* control, std::function<void()> showValue,
              std::function<void()> takeInput = {});

    QWidget* control() const;
    store::DataSource* dataSource() const;
    void setDataSource(store::DataSource* dataSource);
    QString dataField() const { return m_dataField; }
    void setDataField(const QString& fieldName);

    // The bound field while its data set is open, otherwise nullptr.
    store::Field* activeField() const;

    // The user changed the control: its input is not in the row until commit() succeeds.
    void markEdited() { m_untaken = true; }
    bool holdsUntakenInput() const { return m_untaken; }
    // Takes untaken input into the row; a refusal throws and the input stays untaken.
    void commit();
    // commit() that shows a refusal in the program's error box.
    void commitReporting();

    // For takeInput: writes into the current row of the bound field (the first write puts the row
    // into edit, or begins a new row when the data set has none). Throws what the store refuses.
    void write(const std::function<void(store::Field&)>& assign);

    // Every link of a window.
    static void bindAll(QWidget* window, store::DataSource* dataSource);
    // Takes every link's untaken input; on the first refusal it brings that control forward (its
    // page, the focus) and throws.
    static void commitAll(QWidget* window);
    static bool anyUntakenInput(QWidget* window);

private:
    void onDataChanged(store::DataChange change, store::Field* changedField);
    bool follows(const store::Field* changedField) const;
    void showValue();
    store::Field* boundField() const; // throws when there is none

    std::function<void()> m_showValue;
    std::function<void()> m_takeInput;
    QPointer<store::DataSource> m_dataSource;
    QString m_dataField;
    QMetaObject::Connection m_notices;
    bool m_untaken = false;
    bool m_writing = false;
};

} // namespace widgets
