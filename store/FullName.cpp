#include "FullName.h"

#include "DataSet.h"
#include "NarrowText.h"

namespace store {

namespace {

QString part(const QString& name) {
    const QString narrow = NarrowText::narrowed(name);
    return narrow.isEmpty() ? QStringLiteral(" ") : narrow;
}

} // namespace

QString composeFullName(const QString& first, const QString& second, const QString& last) {
    return part(first) + QLatin1Char(' ') + part(second) + QLatin1Char(' ') + part(last);
}

void calculateFullName(DataSet* contacts) {
    const QString fullName =
        composeFullName(contacts->FieldByName(QStringLiteral("ime"))->AsWideString(),
                        contacts->FieldByName(QStringLiteral("prezime"))->AsWideString(),
                        contacts->FieldByName(QStringLiteral("familia"))->AsWideString());
    contacts->FieldByName(QStringLiteral("fullnames"))->setAsString(fullName);
}

} // namespace store
