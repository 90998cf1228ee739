#pragma once

#include <QByteArray>
#include <QFile>

#include <optional>

// What the user's own cmake --install recorded in the build folder, which the uninstall target
// reads; nothing when there is no such record. An install made by a test or the package must
// leave it as it was.
inline std::optional<QByteArray> userInstallManifest() {
    QFile manifest(QStringLiteral(BUILD_DIR "/install_manifest.txt"));
    if (!manifest.open(QIODevice::ReadOnly))
        return std::nullopt;
    return manifest.readAll();
}
