#include "VdirWriter.h"

namespace exchange {

namespace {

bool isFileNameCharacter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
           c == QLatin1Char('_') || c == QLatin1Char('.');
}

// The folder, made first when it is missing.
const VdirFolder& made(const VdirFolder& folder) {
    folder.make();
    return folder;
}

} // namespace

VdirWriter::VdirWriter(const QString& folder)
    : m_folder(folder)
    , m_before(made(m_folder))
    , m_kept(size_t(m_before.lineCount())) {
}

// A file counts as the one written when its stamp is the recorded one.
bool VdirWriter::holds(const VdirEntry& entry) const {
    const std::optional<FileStamp> stamp = m_folder.stamp(entry.fileName);
    return stamp && *stamp == entry.stamp;
}

// The state after, begun with the entries of the items that came before the first change: each
// as the state before has it.
VdirStateWriter& VdirWriter::changedState() {
    if (!m_after) {
        m_after.emplace(m_folder);
        for (const VdirStateFile::Place& place : m_unchanged)
            m_after->add(m_before.entryAt(place));
        m_unchanged = {};
    }
    return *m_after;
}

void VdirWriter::add(const VdirItem& item) {
    const std::optional<VdirStateFile::Found> found = m_before.find(item.uid);
    const VdirEntry* before = found ? &found->entry : nullptr;
    if (found)
        m_kept[size_t(found->place.line)] = true;
    if (before && before->fileName == item.fileName && before->itemHash == item.itemHash &&
        holds(*before)) {
        if (before->contactHash == item.contactHash && !m_after) {
            m_unchanged.push_back(found->place);
        } else {
            VdirEntry entry = *before;
            entry.contactHash = item.contactHash;
            changedState().add(entry);
        }
        ++m_report.unchanged;
        return;
    }
    if (before && before->fileName != item.fileName && holds(*before))
        m_folder.remove(before->fileName);
    const FileStamp stamp = m_folder.replace(item.fileName, item.data);
    changedState().add({item.uid, item.fileName, item.itemHash, stamp, item.contactHash});
    ++m_report.written;
}

// An item of this export written under the name of one that is gone gave the file a new stamp:
// a file that still has the recorded one holds the gone item.
VdirWriteReport VdirWriter::finish() {
    m_before.forEach([this](const VdirStateFile::Found& found) {
        if (m_kept[size_t(found.place.line)])
            return;
        changedState();
        if (holds(found.entry)) {
            m_folder.remove(found.entry.fileName);
            ++m_report.removed;
        }
    });
    if (m_after)
        m_after->commit();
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
