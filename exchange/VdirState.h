#pragma once

#include "VdirFolder.h"

#include <QByteArray>
#include <QString>

namespace exchange {

// What a vdir and the file held at the end of the last export or sync, item by item: the
// folder's file of each UID with the hash of what it holds and its stamp (an unchanged stamp
// spares reading it again), and the hash of the contact it was made from. Kept in the hidden
// file .contactdb-state of the folder, which vdir programs, reading only .vcf and .ics, pass
// by. Only the files named here are ever removed by an export.
struct VdirEntry {
    QString uid;
    QString fileName;
    QByteArray itemHash; // the card's bytes, or a calendar item's text without its DTSTAMP
    FileStamp stamp;
    QByteArray contactHash; // empty for a calendar item

    bool operator==(const VdirEntry&) const = default;
};

// The state file's name in its folder.
const QString& stateFileName();

// One line of a state file taken apart (number: its line number, for the message of a
// damaged line, which is a store::Error); and the first line of every state file.
VdirEntry stateEntryOf(QByteArrayView line, const QString& path, qsizetype number);
QByteArrayView stateHeader();

// A state written entry by entry, as an export goes, without holding it; the folder's state is
// replaced only by commit().
class VdirStateWriter {
public:
    explicit VdirStateWriter(const VdirFolder& folder);

    void add(const VdirEntry& entry);
    // A line as a state file holds it (without its '\n').
    void addLine(QByteArrayView line);
    void commit();

private:
    PendingReplacement m_file;
};

// A UID or file name as a field of a line: the few characters that would break the line (and
// '%') are percent-escaped.
QByteArray escapedField(const QString& text);
QString unescapedField(QByteArrayView field);

// A short hash that tells one content from another (no secret guards it).
QByteArray contentHash(const QByteArray& data);

} // namespace exchange
