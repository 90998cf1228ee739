#pragma once

#include <QString>

namespace store {

class DataSet;

// A data set's Filter text, read: "<integer field>=<whole number>" keeps the rows whose field
// holds that number, and a blank text keeps every row.
struct RowFilter {
    int field = -1; // the field's index; -1 keeps every row
    qint64 value = 0;

    bool keepsEveryRow() const { return field < 0; }

    // Any other text is refused with an Error of the data set that names the form it takes.
    static RowFilter parse(const QString& text, const DataSet& dataSet);
};

} // namespace store
