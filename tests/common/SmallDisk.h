#pragma once

#include <QString>

// A small tmpfs mounted on a new folder for the object's lifetime, to see what the programs do on
// a disk that is full. Mounting needs root: where it fails, mounted() is false and skipReason()
// says why, for QSKIP.
class SmallDisk {
public:
    SmallDisk(const QString& folder, int kilobytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString skipReason() const { return m_skipReason; }
    QString path() const { return m_folder; }

    // Takes all the room but `spareBytes` with a file of its own; false when it could not.
    bool fill(qint64 spareBytes);

private:
    QString m_folder;
    QString m_skipReason;
    bool m_mounted = false;
};
