#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

namespace exchange {

// What stat says about a file, enough to tell that it was not touched since it was last seen.
struct FileStamp {
    qint64 size = -1;
    qint64 modifiedNs = 0;
    quint64 inode = 0;

    bool operator==(const FileStamp&) const = default;
};

// A folder of one file per item (a vdir) that only its owner reads: a folder made here is
// 0700, every file written is 0600. A file is written under an unpredictable name, created
// exclusively and never through a link, and renamed over its own name, so that a reader never
// sees half a file and a link planted in the folder is never followed. Failures throw
// store::Error naming the file and the system's reason.
class VdirFolder {
public:
    explicit VdirFolder(QString path);

    const QString& path() const { return m_path; }
    QString filePath(const QString& name) const;
    bool exists() const;
    // Makes the folder and its missing parents, each 0700.
    void make() const;

    // The plain files whose names end in suffix, not hidden ones nor links, in no order, for a
    // folder too large to list whole: visit(name as the system spells it, stamp) runs on
    // several threads at once.
    void forEachFile(
        const QString& suffix,
        const std::function<void(QByteArrayView nativeName, const FileStamp& stamp)>& visit) const;
    std::optional<FileStamp> stamp(const QString& name) const;
    QByteArray read(const QString& name) const;
    // Writes data whole under name; returns the stamp of the written file.
    FileStamp replace(const QString& name, const QByteArray& data) const;
    // Removes the file; one that is already gone is no error.
    void remove(const QString& name) const;

private:
    QString m_path;
    QByteArray m_nativePrefix; // the path with a '/', as the system takes it
};

// A file of a folder written in parts, as replace() writes it whole: under an unpredictable
// name until commit() puts it in place. Dropped without commit(), it leaves the folder as it was.
class PendingReplacement {
public:
    PendingReplacement(const VdirFolder& folder, const QString& name);
    ~PendingReplacement();
    PendingReplacement(const PendingReplacement&) = delete;
    PendingReplacement& operator=(const PendingReplacement&) = delete;

    void append(QByteArrayView data);
    // Returns the stamp of the file in place.
    FileStamp commit();

private:
    void flush();
    [[noreturn]] void failWrite(int error);

    QString m_path;
    QByteArray m_nativeTemporary;
    int m_descriptor = -1;
    QByteArray m_buffer;
};

} // namespace exchange
