#pragma once

#include <QVariant>

#include <memory>
#include <vector>

namespace store {

// One row's values in one block of memory, each in its own size: a whole number in 4 or 8 bytes,
// a date-time in 8, a text as its UTF-16 characters, so that reading one back is a copy. A row
// of QVariants costs 32 bytes a value and a block of its own for every text.
//
// Holds nulls, int, qlonglong, double, QString and QByteArray values, which is what the engine
// delivers and what a Field writes; any other value is kept as its text.
class PackedRow {
public:
    PackedRow() = default;
    explicit PackedRow(const std::vector<QVariant>& values);

    int fieldCount() const;
    bool isNull(int field) const;
    QVariant value(int field) const;
    std::vector<QVariant> values() const;

private:
    enum class Tag : unsigned char { Null, Int, LongLong, Double, Text, Bytes };

    Tag tagOf(int field) const;
    const char* dataOf(int field, size_t* size) const;

    std::unique_ptr<char[]> m_block;
};

} // namespace store
