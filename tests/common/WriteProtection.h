#pragma once

#include <QFileDevice>
#include <QString>

// Write-protects a file or a folder for as long as it lives. Root writes whatever the mode bits
// say, so as root the path is marked immutable instead (chattr +i, which needs a file system that
// has the attribute); applied() is false where neither works.
class WriteProtection {
public:
    explicit WriteProtection(const QString& path);
    ~WriteProtection();
    WriteProtection(const WriteProtection&) = delete;
    WriteProtection& operator=(const WriteProtection&) = delete;

    bool applied() const { return m_applied; }
    // Marked immutable, which also stops writes through a mapping of the file.
    bool immutable() const { return m_applied && m_asRoot; }

private:
    QString m_path;
    QFileDevice::Permissions m_permissions;
    bool m_asRoot = false;
    bool m_applied = false;
};
