#include "FieldLink.h"

#include "DataSet.h"
#include "DataSource.h"
#include "Error.h"
#include "Field.h"
#include "Handlers.h"

#include <QScopedValueRollback>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>

namespace widgets {
namespace {

// Makes every page that holds the control the current page of its tab widget.
void bringForward(QWidget* control) {
    for (QWidget* page = control; page; page = page->parentWidget()) {
        QWidget* stack = page->parentWidget();
        auto* tabs = qobject_cast<QTabWidget*>(stack ? stack->parentWidget() : nullptr);
        if (tabs && tabs->indexOf(page) >= 0)
            tabs->setCurrentWidget(page);
    }
    control->setFocus(Qt::OtherFocusReason);
}

} // namespace

FieldLink::FieldLink(QWidget* control, std::function<void()> showValue,
                     std::function<void()> takeInput)
    : QObject(control)
    , m_showValue(std::move(showValue))
    , m_takeInput(std::move(takeInput)) {
}

QWidget* FieldLink::control() const {
    return static_cast<QWidget*>(parent());
}

store::DataSource* FieldLink::dataSource() const {
    return m_dataSource;
}

void FieldLink::setDataSource(store::DataSource* dataSource) {
    disconnect(m_notices);
    m_dataSource = dataSource;
    if (dataSource)
        m_notices =
            connect(dataSource, &store::DataSource::dataChanged, this, &FieldLink::onDataChanged);
    showValue();
}

void FieldLink::setDataField(const QString& fieldName) {
    m_dataField = fieldName;
    showValue();
}

store::Field* FieldLink::activeField() const {
    store::DataSet* dataSet = m_dataSource ? m_dataSource->dataSet() : nullptr;
    if (!dataSet || !dataSet->Active() || m_dataField.isEmpty())
        return nullptr;
    return dataSet->FindField(m_dataField);
}

void FieldLink::commit() {
    if (!m_untaken || !m_takeInput)
        return;
    m_takeInput();
    m_untaken = false;
}

void FieldLink::commitReporting() {
    runHandler(
        control(), [this] { commit(); });
}

void FieldLink::write(const std::function<void(store::Field&)>& assign) {
    store::Field* field = boundField();
    // The notices of this write describe what the control already shows.
    const QScopedValueRollback<bool> writing(m_writing, true);
    assign(*field);
}

store::Field* FieldLink::boundField() const {
    store::DataSet* dataSet = m_dataSource ? m_dataSource->dataSet() : nullptr;
    if (!dataSet)
        throw store::Error(control()->objectName(), QStringLiteral("Missing DataSource"));
    return dataSet->FieldByName(m_dataField);
}

void FieldLink::bindAll(QWidget* window, store::DataSource* dataSource) {
    for (FieldLink* link : window->findChildren<FieldLink*>())
        link->setDataSource(dataSource);
}

void FieldLink::commitAll(QWidget* window) {
    for (FieldLink* link : window->findChildren<FieldLink*>()) {
        try {
            link->commit();
        } catch (...) {
            bringForward(link->control());
            throw;
        }
    }
}

bool FieldLink::anyUntakenInput(QWidget* window) {
    const auto links = window->findChildren<FieldLink*>();
    return std::any_of(links.begin(), links.end(),
                       [](const FieldLink* link) { return link->holdsUntakenInput(); });
}

void FieldLink::onDataChanged(store::DataChange change, store::Field* changedField) {
    if (m_writing)
        return;
    if (change == store::DataChange::FieldChanged && !follows(changedField))
        return;
    // Input the row has not taken belongs to this row; only a move to another row drops it.
    if (m_untaken && change != store::DataChange::RowMoved)
        return;
    m_untaken = false;
    showValue();
}

// A calculated field is worked out again from every change of its row.
bool FieldLink::follows(const store::Field* changedField) const {
    const store::Field* field = activeField();
    return field && (field == changedField || field->isCalculated());
}

void FieldLink::showValue() {
    if (m_showValue)
        m_showValue();
}

} // namespace widgets
