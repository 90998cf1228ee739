#include "FullName.h"

#include "DataSet.h"
#include "NarrowText.h"

#include <QPointer>

namespace store {

namespace {

QString part(const QString& name) {
    const QString narrow = NarrowText::narrowed(name);
    return narrow.isEmpty() ? QStringLiteral(" ") : narrow;
}

} // namespace

QString composeFullName(const QString& first, const QString& second, const QString& last) {
    const QString parts[] = {part(first), part(second), part(last)};
    QString joined;
    joined.reserve(parts[0].size() + parts[1].size() + parts[2].size() + 2);
    joined += parts[0];
    joined += QLatin1Char(' ');
    joined += parts[1];
    joined += QLatin1Char(' ');
    joined += parts[2];
    return joined;
}

namespace {

// The fields of the data set calculated last: the rule runs for every row read, and looking the
// four fields up by name each time would cost more than the join itself.
struct NameFields {
    QPointer<DataSet> owner;
    Field* first = nullptr;
    Field* second = nullptr;
    Field* last = nullptr;
    Field* fullName = nullptr;
};

const NameFields& nameFieldsOf(DataSet* contacts) {
    thread_local NameFields fields;
    if (fields.owner.data() != contacts) {
        fields.first = contacts->FieldByName(QStringLiteral("ime"));
        fields.second = contacts->FieldByName(QStringLiteral("prezime"));
        fields.last = contacts->FieldByName(QStringLiteral("familia"));
        fields.fullName = contacts->FieldByName(QStringLiteral("fullnames"));
        fields.owner = contacts;
    }
    return fields;
}

} // namespace

void calculateFullName(DataSet* contacts) {
    const NameFields& fields = nameFieldsOf(contacts);
    fields.fullName->setAsString(composeFullName(
        fields.first->AsWideString(), fields.second->AsWideString(), fields.last->AsWideString()));
}

} // namespace store
