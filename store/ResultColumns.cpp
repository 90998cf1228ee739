#include "ResultColumns.h"

#include "DataSet.h"
#include "Error.h"
#include "Statement.h"

namespace store {

std::vector<int> resultColumns(const DataSet& dataSet, const Statement& statement) {
    std::vector<int> columnOf;
    for (const Field* field : dataSet.Fields()) {
        if (field->isCalculated())
            break; // the stored fields come first
        int column = -1;
        for (int c = 0; c < statement.columnCount() && column < 0; ++c)
            if (statement.columnName(c).compare(field->FieldName(), Qt::CaseInsensitive) == 0)
                column = c;
        if (column < 0)
            throw Error(dataSet.objectName(),
                        QStringLiteral("Field '%1' not found").arg(field->FieldName()));
        columnOf.push_back(column);
    }
    return columnOf;
}

} // namespace store
