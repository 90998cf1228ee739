#pragma once

#include "FieldLink.h"

#include "Field.h"

#include <QString>

#include <functional>

namespace widgets {

// A control bound to one field of a data source's current row through its FieldLink; the data
// source and the field are the control's own properties, as a form designer sets them.
template <typename Control> class BoundControl : public Control {
public:
    FieldLink* link() const { return m_link; }
    store::DataSource* dataSource() const { return m_link->dataSource(); }
    void setDataSource(store::DataSource* dataSource) { m_link->setDataSource(dataSource); }
    QString dataField() const { return m_link->dataField(); }
    void setDataField(const QString& fieldName) { m_link->setDataField(fieldName); }

protected:
    // As FieldLink takes them: a control that only shows its field passes no takeInput.
    BoundControl(QWidget* parent, std::function<void()> showValue,
                 std::function<void()> takeInput = {})
        : Control(parent)
        , m_link(new FieldLink(this, std::move(showValue), std::move(takeInput))) {}

    // For an editing control's showValue: the field to show (nullptr when there is none), and the
    // control made read-only unless the user may write that field.
    const store::Field* shownField() {
        const store::Field* field = m_link->activeField();
        this->setReadOnly(!field || field->ReadOnly());
        return field;
    }

private:
    FieldLink* m_link;
};

} // namespace widgets
