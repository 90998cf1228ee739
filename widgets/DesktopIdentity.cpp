#include "DesktopIdentity.h"

#include "Resources.h"

#include <QGuiApplication>
#include <QIcon>

namespace widgets {
namespace {

// The address book's icon in every size the launcher's theme icon comes in.
QIcon applicationIcon() {
    initResources();
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/widgets/icons/%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace

void setDesktopIdentity(const QString& desktopId) {
    QGuiApplication::setDesktopFileName(desktopId);
    QGuiApplication::setWindowIcon(applicationIcon());
}

} // namespace widgets
