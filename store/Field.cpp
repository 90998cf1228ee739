#include "Field.h"

#include "DataSet.h"
#include "DateTime.h"
#include "Error.h"
#include "FormatSettings.h"
#include "NarrowText.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace store {

qsizetype characterCount(const QString& text) {
    qsizetype count = text.size();
    for (const QChar c : text)
        if (c.isLowSurrogate())
            --count;
    return count;
}

namespace {

QString leftCharacters(const QString& text, qsizetype characters) {
    qsizetype units = 0;
    for (qsizetype taken = 0; units < text.size() && taken < characters; ++taken)
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
    return text.left(units);
}

bool isText(FieldType type) {
    return type == FieldType::Text || type == FieldType::Memo;
}

// A date column may hold what another program stored there, such as a text; only a number is a
// date-time value, and anything else reads as "not set".
bool isNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return true;
    default:
        return false;
    }
}

QString formatDateTime(double value, const QString& displayFormat) {
    const QDate date = datetime::calendarDate(value);
    if (!date.isValid())
        return {};
    const QLocale locale;
    if (!displayFormat.isEmpty())
        return locale.toString(datetime::toLocalDateTime(value), displayFormat);
    const QString dateText = FormatSettings::shortDateText(date);
    if (!datetime::hasTimeOfDay(value))
        return dateText;
    return dateText + QLatin1Char(' ') +
           locale.toString(datetime::timeOfDay(value), FormatSettings::longTimeFormat());
}

} // namespace

Field::Field(DataSet* dataSet, int index, const FieldDef& def)
    : QObject(dataSet)
    , m_dataSet(dataSet)
    , m_index(index)
    , m_def(def) {
    setObjectName(dataSet->objectName() + def.name);
}

bool Field::ReadOnly() const {
    return m_def.type == FieldType::AutoInc || isCalculated() || !m_dataSet->canModify();
}

QVariant Field::value() const {
    return m_dataSet->currentValue(m_index);
}

bool Field::IsNull() const {
    return m_dataSet->currentValueRef(m_index).isNull();
}

QString Field::AsString() const {
    const QVariant v = value();
    if (v.isNull())
        return {};
    if (isText(m_def.type))
        return NarrowText::narrowed(v.toString());
    return displayText(v);
}

QString Field::AsWideString() const {
    if (isText(m_def.type))
        return value().toString();
    return AsString();
}

int Field::AsInteger() const {
    const QVariant v = value();
    if (v.isNull())
        return 0;
    if (m_def.type == FieldType::DateTime)
        return int(std::trunc(v.toDouble()));
    return v.toInt();
}

double Field::AsDateTime() const {
    const QVariant& v = m_dataSet->currentValueRef(m_index);
    if (v.typeId() == QMetaType::Double)
        return *static_cast<const double*>(v.constData());
    return isNumber(v) ? v.toDouble() : 0;
}

QString Field::displayText() const {
    return displayText(value());
}

QString Field::displayText(const QVariant& value) const {
    if (value.isNull())
        return {};
    if (m_def.type == FieldType::DateTime)
        return isNumber(value) ? formatDateTime(value.toDouble(), m_def.displayFormat) : QString();
    if (isIntegerType(m_def.type))
        return QString::number(value.toLongLong());
    return value.toString();
}

void Field::setValue(const QVariant& value) {
    m_dataSet->writeValue(m_index, checked(value));
}

void Field::setAsString(const QString& text) {
    if (isText(m_def.type)) {
        setValue(text);
        return;
    }
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        Clear();
        return;
    }
    if (isIntegerType(m_def.type)) {
        bool ok = false;
        const qlonglong number = trimmed.toLongLong(&ok);
        if (!ok)
            fail(QStringLiteral("'%1' is not a valid integer value for field '%2'")
                     .arg(text, m_def.name));
        setValue(number);
        return;
    }
    const QLocale locale;
    const QDate date = locale.toDate(trimmed, FormatSettings::shortDateFormat());
    if (date.isValid()) {
        setValue(datetime::fromDate(date));
        return;
    }
    const QDateTime dateTime =
        locale.toDateTime(trimmed, FormatSettings::shortDateFormat() + QLatin1Char(' ') +
                                       FormatSettings::longTimeFormat());
    if (!dateTime.isValid())
        fail(QStringLiteral("'%1' is not a valid date for field '%2'").arg(text, m_def.name));
    setValue(datetime::fromDateTime(dateTime));
}

void Field::setAsInteger(int value) {
    setValue(value);
}

void Field::setAsDateTime(double value) {
    setValue(value);
}

void Field::Clear() {
    setValue(QVariant());
}

// The value as the row stores it for this field's type: int, double, QString or null. An empty
// text is stored as null.
QVariant Field::checked(const QVariant& value) const {
    if (value.isNull())
        return {};
    if (isText(m_def.type)) {
        const QString text = value.toString();
        if (text.isEmpty())
            return {};
        if (m_def.type == FieldType::Memo || m_def.size <= 0)
            return text;
        const qsizetype length = characterCount(text);
        if (length <= m_def.size)
            return text;
        if (isCalculated())
            return leftCharacters(text, m_def.size);
        fail(QStringLiteral("The value of '%1' is too long: %2 characters, at most %3")
                 .arg(m_def.name)
                 .arg(length)
                 .arg(m_def.size));
    }
    if (m_def.type == FieldType::DateTime) {
        bool ok = false;
        const double days = datetime::fromVariant(value, &ok);
        qint64 whole = 0;
        if (!ok || !datetime::wholeDays(days, &whole))
            fail(QStringLiteral("'%1' is not a valid date for field '%2'")
                     .arg(value.toString(), m_def.name));
        return days;
    }
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    const qlonglong limit = m_def.type == FieldType::SmallInt ? std::numeric_limits<qint16>::max()
                                                              : std::numeric_limits<qint32>::max();
    if (!ok || number > limit || number < -limit - 1)
        fail(QStringLiteral("'%1' is not a valid integer value for field '%2'")
                 .arg(value.toString(), m_def.name));
    return int(number);
}

void Field::fail(const QString& message) const {
    throw Error(m_dataSet->objectName(), message);
}

} // namespace store
