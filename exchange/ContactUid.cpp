#include "ContactUid.h"

#include <QUuid>

namespace exchange {

namespace {

const QLatin1String kUidLabel("UID: ");
// The namespace of our name-based UUIDs.
const QUuid kNamespace(QStringLiteral("{6f1d3c52-8a41-4e0b-b7a2-4d9c1e2f7a35}"));

qsizetype lastLineStart(const QString& other) {
    return other.lastIndexOf(QLatin1Char('\n')) + 1;
}

} // namespace

ContactUids::ContactUids(const QByteArray& fileSalt)
    : m_salt(fileSalt.toHex()) {
}

QString ContactUids::named(const QByteArray& name) const {
    return QStringLiteral("urn:uuid:") +
           QUuid::createUuidV5(kNamespace, m_salt + ':' + name).toString(QUuid::WithoutBraces);
}

QString ContactUids::derived(qint64 id) const {
    return named(QByteArray::number(id));
}

QString ContactUids::derivedForLoan(qint64 id) const {
    return named("loan:" + QByteArray::number(id));
}

QString ContactUids::uidOf(qint64 id, const QString& other) const {
    const QString kept = keptUid(other);
    return kept.isEmpty() ? derived(id) : kept;
}

QString keptUid(const QString& other) {
    const QStringView last = QStringView(other).mid(lastLineStart(other));
    return last.startsWith(kUidLabel) ? last.mid(kUidLabel.size()).toString() : QString();
}

QString withoutKeptUid(const QString& other) {
    if (keptUid(other).isEmpty())
        return other;
    return other.left(qMax<qsizetype>(0, lastLineStart(other) - 1));
}

QString withKeptUid(const QString& other, const QString& uid) {
    const QString line = kUidLabel + uid;
    return other.isEmpty() ? line : other + QLatin1Char('\n') + line;
}

} // namespace exchange
