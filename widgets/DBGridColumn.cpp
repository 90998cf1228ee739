#include "DBGridColumn.h"

#include "DBTableView.h"

#include "DataSource.h"

#include <QAbstractItemDelegate>

namespace widgets {

DBGridColumn::DBGridColumn(const QString& componentName, const QString& fieldName,
                           DBTableView* view)
    : QObject(view)
    , m_fieldName(fieldName)
    , m_caption(fieldName) {
    setObjectName(componentName);
}

DBTableView* DBGridColumn::view() const {
    return static_cast<DBTableView*>(parent());
}

int DBGridColumn::index() const {
    return int(view()->columns().indexOf(const_cast<DBGridColumn*>(this)));
}

void DBGridColumn::setCaption(const QString& caption) {
    m_caption = caption;
    emit changed(this);
}

void DBGridColumn::setWidth(int width) {
    m_width = width;
    emit changed(this);
}

void DBGridColumn::setEditable(bool editable) {
    m_editable = editable;
    emit changed(this);
}

void DBGridColumn::setLookup(store::DataSource* listSource, const QString& keyField,
                             const QString& listField) {
    m_lookupSource = listSource;
    m_lookupKeyField = keyField;
    m_lookupListField = listField;
    emit changed(this);
}

void DBGridColumn::setIncrementalSearch(bool enabled) {
    m_incrementalSearch = enabled;
    emit changed(this);
}

void DBGridColumn::setDateOnly(bool enabled) {
    m_dateOnly = enabled;
    emit changed(this);
}

void DBGridColumn::setFooterCount(bool enabled) {
    m_footerCount = enabled;
    emit changed(this);
}

void DBGridColumn::setDelegate(QAbstractItemDelegate* delegate) {
    if (delegate)
        delegate->setParent(this);
    m_delegate = delegate;
    emit changed(this);
}

} // namespace widgets
