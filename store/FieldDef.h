#pragma once

#include <QString>

namespace store {

enum class FieldType {
    AutoInc,  // 32-bit integer the engine assigns at insert; never written by the programs
    Integer,  // 32-bit integer
    SmallInt, // 16-bit integer (query results such as day(rd))
    Text,     // Unicode text of at most `size` characters
    Memo,     // long text
    DateTime, // date-time value (REAL day count), see DateTime.h
};

// The types whose values are whole numbers.
constexpr bool isIntegerType(FieldType type) {
    return type == FieldType::AutoInc || type == FieldType::Integer || type == FieldType::SmallInt;
}

enum class FieldKind { Data, Calculated };

struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int size = 0; // characters, for Text
    FieldKind kind = FieldKind::Data;
    QString displayFormat = {}; // Qt date pattern for DateTime fields, empty = program formats
};

} // namespace store
