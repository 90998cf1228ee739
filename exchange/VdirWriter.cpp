#include "VdirWriter.h"

namespace exchange {

namespace {

bool isFileNameCharacter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
           c == QLatin1Char('_') || c == QLatin1Char('.');
}

} // namespace

VdirWriter::VdirWriter(const QString& folder)
    : m_folder(folder) {
    m_folder.make();
    m_before = VdirState::load(m_folder);
    m_after = m_before;
}

// A file counts as the one written when its stamp is the recorded one.
bool VdirWriter::holds(const VdirEntry& entry) const {
    const std::optional<FileStamp> stamp = m_folder.stamp(entry.fileName);
    return stamp && *stamp == entry.stamp;
}

void VdirWriter::add(const VdirItem& item) {
    m_added.insert(item.uid);
    const VdirEntry* before = m_before.find(item.uid);
    if (before && before->fileName == item.fileName && before->itemHash == item.itemHash &&
        holds(*before)) {
        VdirEntry entry = *before;
        entry.contactHash = item.contactHash;
        m_after.set(entry);
        ++m_report.unchanged;
        return;
    }
    if (before && before->fileName != item.fileName && holds(*before))
        m_folder.remove(before->fileName);
    const FileStamp stamp = m_folder.replace(item.fileName, item.data);
    m_after.set({item.uid, item.fileName, item.itemHash, stamp, item.contactHash});
    ++m_report.written;
}

VdirWriteReport VdirWriter::finish() {
    for (const VdirEntry& entry : m_before.entries()) {
        if (m_added.contains(entry.uid))
            continue;
        // A new item may have taken the name of one that is gone.
        const VdirEntry* owner = m_after.findFile(entry.fileName);
        const bool nameTaken = owner && owner->uid != entry.uid;
        if (!nameTaken && holds(entry)) {
            m_folder.remove(entry.fileName);
            ++m_report.removed;
        }
        m_after.remove(entry.uid);
    }
    if (!(m_after == m_before))
        m_after.save(m_folder);
    return m_report;
}

QString vdirFileName(const QString& uid, const QString& fallback, const QString& suffix) {
    QString name = uid;
    if (name.startsWith(QLatin1String("urn:uuid:")))
        name = name.mid(9);
    for (QChar& c : name)
        if (!isFileNameCharacter(c))
            c = QLatin1Char('_');
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(fallback);
    return name + suffix;
}

} // namespace exchange
