#include "WriteProtection.h"

#include <QFile>
#include <QProcess>

#include <unistd.h>

namespace {

bool chattr(const QString& flag, const QString& path) {
    return QProcess::execute(QStringLiteral("chattr"), {flag, path}) == 0;
}

} // namespace

WriteProtection::WriteProtection(const QString& path)
    : m_path(path)
    , m_asRoot(geteuid() == 0) {
    if (m_asRoot) {
        m_applied = chattr(QStringLiteral("+i"), path);
        return;
    }
    m_permissions = QFile::permissions(path);
    m_applied = QFile::setPermissions(
        path, m_permissions & ~(QFileDevice::WriteOwner | QFileDevice::WriteUser |
                                QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

WriteProtection::~WriteProtection() {
    if (!m_applied)
        return;
    if (m_asRoot)
        chattr(QStringLiteral("-i"), m_path);
    else
        QFile::setPermissions(m_path, m_permissions);
}
