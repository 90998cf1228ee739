#pragma once

#include <QString>

namespace contactdb {

// A database file built in a private folder (mode 0700, a random name beside its final name), so
// that the final name either does not exist or names a whole file, and so that nobody else can
// plant a link at the names the engine opens beside it (-wal, -shm, -journal). The folder and
// what it holds go when the object is destroyed without commit(), and when the process gets one
// of the signals it can catch (Ctrl+C, SIGTERM, SIGHUP, SIGQUIT); its name holds the process id,
// so that the folder of a killed process can be told from one still in use (see
// CreateLeftovers.h). One at a time per process.
class PendingFile {
public:
    explicit PendingFile(const QString& finalPath);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    QString path() const { return m_path; }
    // Moves the file, closed and without journal files, to its final name; refuses when a file
    // of that name has appeared meanwhile.
    void commit();

private:
    void remove() const;

    QString m_finalPath;
    QString m_folder;
    QString m_path;
};

} // namespace contactdb
