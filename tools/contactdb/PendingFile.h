#pragma once

#include <QString>

namespace contactdb {

// A database file built under a temporary name in the folder of its final name, so that the final
// name either does not exist or names a whole file. The temporary file and its journal files go
// when the object is destroyed without commit(), and when the process gets one of the signals it
// can catch (Ctrl+C, SIGTERM, SIGHUP, SIGQUIT); the name holds the process id, so a file left by a
// killed process stays out of the way of the next one. One at a time per process.
class PendingFile {
public:
    explicit PendingFile(const QString& finalPath);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    QString path() const { return m_path; }
    // Renames the file, closed and without journal files, to its final name; refuses when a file
    // of that name has appeared meanwhile.
    void commit();

private:
    void remove() const;

    QString m_finalPath;
    QString m_path;
    bool m_committed = false;
};

} // namespace contactdb
