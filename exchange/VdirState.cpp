#include "VdirState.h"

#include "Error.h"

#include <QCryptographicHash>
#include <QUrl>

#include <array>

namespace exchange {

namespace {

const QByteArray kHeader("contactdb vdir state 1");
constexpr size_t kFieldCount = 7;

QByteArray entryLine(const VdirEntry& e) {
    return escapedField(e.uid) + '\t' + escapedField(e.fileName) + '\t' + e.itemHash.toHex() +
           '\t' + QByteArray::number(e.stamp.size) + '\t' + QByteArray::number(e.stamp.modifiedNs) +
           '\t' + QByteArray::number(e.stamp.inode) + '\t' + e.contactHash.toHex() + '\n';
}

// The bytes of a hex field; an odd digit count or a non-digit gives nothing.
QByteArray bytesOfHex(QByteArrayView hex) {
    return QByteArray::fromHex(hex.toByteArray());
}

// The line's tab-separated fields, as views of it; false unless it has exactly that many.
bool splitFields(QByteArrayView line, std::array<QByteArrayView, kFieldCount>& fields) {
    for (size_t i = 0; i + 1 < fields.size(); ++i) {
        const qsizetype tab = line.indexOf('\t');
        if (tab < 0)
            return false;
        fields[i] = line.first(tab);
        line = line.sliced(tab + 1);
    }
    fields.back() = line;
    return !line.contains('\t');
}

} // namespace

VdirEntry stateEntryOf(QByteArrayView line, const QString& path, qsizetype number) {
    std::array<QByteArrayView, kFieldCount> fields;
    bool sizeOk = false;
    bool timeOk = false;
    bool inodeOk = false;
    VdirEntry entry;
    if (splitFields(line, fields)) {
        entry = {unescapedField(fields[0]),
                 unescapedField(fields[1]),
                 bytesOfHex(fields[2]),
                 {fields[3].toLongLong(&sizeOk), fields[4].toLongLong(&timeOk),
                  fields[5].toULongLong(&inodeOk)},
                 bytesOfHex(fields[6])};
    }
    if (!sizeOk || !timeOk || !inodeOk || entry.uid.isEmpty() || entry.fileName.isEmpty()) {
        throw store::Error(
            QStringLiteral("%1: line %2 is damaged; remove the file to start afresh (the next "
                           "sync then compares every card with its contact)")
                .arg(path)
                .arg(number));
    }
    return entry;
}

QByteArrayView stateHeader() {
    return kHeader;
}

const QString& stateFileName() {
    static const QString name = QStringLiteral(".contactdb-state");
    return name;
}

VdirStateWriter::VdirStateWriter(const VdirFolder& folder)
    : m_file(folder, stateFileName()) {
    m_file.append(kHeader + '\n');
}

void VdirStateWriter::add(const VdirEntry& entry) {
    m_file.append(entryLine(entry));
}

void VdirStateWriter::addLine(QByteArrayView line) {
    m_file.append(line);
    m_file.append("\n");
}

void VdirStateWriter::commit() {
    m_file.commit();
}

QByteArray escapedField(const QString& text) {
    QByteArray bytes = text.toUtf8();
    if (bytes.contains('%') || bytes.contains('\t') || bytes.contains('\n') || bytes.contains('\r'))
        bytes.replace('%', "%25").replace('\t', "%09").replace('\n', "%0A").replace('\r', "%0D");
    return bytes;
}

QString unescapedField(QByteArrayView text) {
    return text.contains('%') ? QUrl::fromPercentEncoding(text.toByteArray())
                              : QString::fromUtf8(text);
}

QByteArray contentHash(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1).left(16);
}

} // namespace exchange
