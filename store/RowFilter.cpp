#include "RowFilter.h"

#include "DataSet.h"
#include "Error.h"

#include <QRegularExpression>

namespace store {

RowFilter RowFilter::parse(const QString& text, const DataSet& dataSet) {
    if (text.trimmed().isEmpty())
        return {};
    static const QRegularExpression syntax(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*=\\s*([+-]?[0-9]+)\\s*$"));
    const QRegularExpressionMatch match = syntax.match(text);
    const Field* field = match.hasMatch() ? dataSet.FindField(match.captured(1)) : nullptr;
    bool valid = field && isIntegerType(field->DataType());
    const qint64 value = valid ? match.captured(2).toLongLong(&valid) : 0;
    if (!valid)
        throw Error(dataSet.objectName(),
                    QStringLiteral("Cannot filter on '%1': a filter reads <integer field>=<whole "
                                   "number>, such as client_ID=5")
                        .arg(text));
    return {field->index(), value};
}

} // namespace store
