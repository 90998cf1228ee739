#pragma once

#include "FieldDef.h"

#include <QObject>
#include <QVariant>

namespace store {

class DataSet;

// Characters as the user counts them, and as the text sizes of the columns count: a surrogate
// pair is one.
qsizetype characterCount(const QString& text);

// One column of a data set, reading and writing the data set's current row (or the row being
// calculated). Its objectName is the component name: the data set's name plus the column name
// ("tbldanniime"). A null reads as the empty text, 0 or 0.0.
class Field : public QObject {
    Q_OBJECT

public:
    Field(DataSet* dataSet, int index, const FieldDef& def);

    DataSet* dataSet() const { return m_dataSet; }
    int index() const { return m_index; }
    const QString& FieldName() const { return m_def.name; }
    FieldType DataType() const { return m_def.type; }
    int Size() const { return m_def.size; }
    bool isCalculated() const { return m_def.kind == FieldKind::Calculated; }
    // AutoInc, calculated and query fields cannot be written by the user.
    bool ReadOnly() const;

    QString DisplayFormat() const { return m_def.displayFormat; }

    QVariant value() const; // invalid QVariant for null
    bool IsNull() const;
    QString AsString() const;     // narrow text for text fields; display text for date-times
    QString AsWideString() const; // Unicode text
    int AsInteger() const;
    double AsDateTime() const;
    // What a bound control shows when not editing (date-times: display rules of FormatSettings
    // or DisplayFormat; null shows as the empty text).
    QString displayText() const;
    // The display text of any value of this field (views show rows other than the current one).
    QString displayText(const QVariant& value) const;

    // Writing puts the current row into edit (or begins a new row on a data set without rows).
    // A stored text longer than Size() is refused with an Error naming the field; a calculated
    // text is cut to Size(). An empty text writes null into a date-time field; any other text
    // must be a date in the short date format or the write is refused.
    void setValue(const QVariant& value);
    void setAsString(const QString& text);
    void setAsInteger(int value);
    void setAsDateTime(double value);
    void Clear();

private:
    QVariant checked(const QVariant& value) const;
    [[noreturn]] void fail(const QString& message) const;

    DataSet* m_dataSet;
    int m_index;
    FieldDef m_def;
};

} // namespace store
