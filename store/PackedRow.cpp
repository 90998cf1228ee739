#include "PackedRow.h"

#include <QVarLengthArray>

#include <cstring>

namespace store {

// The block: the field count (quint32), the end of each value within the data (quint32 each),
// a tag for each value, then the values' bytes one after another.
namespace {

using Size = quint32;

template <typename T> T readAt(const char* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T> void writeAt(char* at, const T& value) {
    std::memcpy(at, &value, sizeof value);
}

size_t headerSize(size_t count) {
    return sizeof(Size) * (1 + count) + count;
}

} // namespace

PackedRow::PackedRow(const std::vector<QVariant>& values) {
    const size_t count = values.size();
    QVarLengthArray<Tag, 32> tags(qsizetype(count), Tag::Null);
    size_t dataSize = 0;
    for (size_t i = 0; i < count; ++i) {
        const QVariant& value = values[i];
        if (value.isNull())
            continue;
        switch (value.typeId()) {
        case QMetaType::Int:
            tags[i] = Tag::Int;
            dataSize += sizeof(qint32);
            break;
        case QMetaType::LongLong:
            tags[i] = Tag::LongLong;
            dataSize += sizeof(qint64);
            break;
        case QMetaType::Double:
            tags[i] = Tag::Double;
            dataSize += sizeof(double);
            break;
        case QMetaType::QByteArray:
            tags[i] = Tag::Bytes;
            dataSize += size_t(static_cast<const QByteArray*>(value.constData())->size());
            break;
        default:
            tags[i] = Tag::Text;
            dataSize += size_t(value.toString().size()) * 2;
            break;
        }
    }

    const size_t header = headerSize(count);
    m_block = std::make_unique_for_overwrite<char[]>(header + dataSize);
    char* block = m_block.get();
    writeAt(block, Size(count));
    std::memcpy(block + sizeof(Size) * (1 + count), tags.data(), count);
    char* data = block + header;
    size_t end = 0;
    for (size_t i = 0; i < count; ++i) {
        const QVariant& value = values[i];
        switch (tags[i]) {
        case Tag::Null:
            break;
        case Tag::Int:
            writeAt(data + end, qint32(*static_cast<const int*>(value.constData())));
            end += sizeof(qint32);
            break;
        case Tag::LongLong:
            writeAt(data + end, qint64(*static_cast<const qlonglong*>(value.constData())));
            end += sizeof(qint64);
            break;
        case Tag::Double:
            writeAt(data + end, *static_cast<const double*>(value.constData()));
            end += sizeof(double);
            break;
        case Tag::Bytes: {
            const QByteArray& bytes = *static_cast<const QByteArray*>(value.constData());
            std::memcpy(data + end, bytes.constData(), size_t(bytes.size()));
            end += size_t(bytes.size());
            break;
        }
        case Tag::Text: {
            const QString text = value.toString(); // a QString value is shared, not copied
            std::memcpy(data + end, text.constData(), size_t(text.size()) * 2);
            end += size_t(text.size()) * 2;
            break;
        }
        }
        writeAt(block + sizeof(Size) * (1 + i), Size(end));
    }
}

int PackedRow::fieldCount() const {
    return m_block ? int(readAt<Size>(m_block.get())) : 0;
}

bool PackedRow::isNull(int field) const {
    return tagOf(field) == Tag::Null;
}

QVariant PackedRow::value(int field) const {
    size_t size = 0;
    const char* data = dataOf(field, &size);
    switch (tagOf(field)) {
    case Tag::Null:
        break;
    case Tag::Int:
        return QVariant(int(readAt<qint32>(data)));
    case Tag::LongLong:
        return QVariant(qlonglong(readAt<qint64>(data)));
    case Tag::Double:
        return QVariant(readAt<double>(data));
    case Tag::Text:
        return QVariant(QString(reinterpret_cast<const QChar*>(data), qsizetype(size / 2)));
    case Tag::Bytes:
        return QVariant(QByteArray(data, qsizetype(size)));
    }
    return {};
}

std::vector<QVariant> PackedRow::values() const {
    std::vector<QVariant> all(static_cast<size_t>(fieldCount()));
    for (int i = 0; i < int(all.size()); ++i)
        all[size_t(i)] = value(i);
    return all;
}

PackedRow::Tag PackedRow::tagOf(int field) const {
    const size_t count = size_t(fieldCount());
    if (field < 0 || size_t(field) >= count)
        return Tag::Null;
    return Tag(m_block[sizeof(Size) * (1 + count) + size_t(field)]);
}

const char* PackedRow::dataOf(int field, size_t* size) const {
    const size_t count = size_t(fieldCount());
    *size = 0;
    if (field < 0 || size_t(field) >= count)
        return nullptr;
    const char* ends = m_block.get() + sizeof(Size);
    const size_t begin = field == 0 ? 0 : readAt<Size>(ends + sizeof(Size) * size_t(field - 1));
    *size = readAt<Size>(ends + sizeof(Size) * size_t(field)) - begin;
    return m_block.get() + headerSize(count) + begin;
}

} // namespace store
