#pragma once

#include "Error.h"
#include "FieldDef.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The message of the store error that action raised; empty when it raised none.
inline QString errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const store::Error& error) {
        return error.message();
    }
    return {};
}

// Fields of one type for a query's result columns.
inline QList<store::FieldDef> queryFields(const QStringList& names,
                                          store::FieldType type = store::FieldType::Text) {
    QList<store::FieldDef> fields;
    for (const QString& name : names)
        fields << store::FieldDef{name, type, 200};
    return fields;
}
