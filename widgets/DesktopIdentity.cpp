#include "DesktopIdentity.h"

#include "Resources.h"

#include <QGuiApplication>

namespace widgets {

QIcon applicationIcon() {
    initResources();
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/widgets/icons/%1.png").arg(size), QSize(size, size));
    return icon;
}

void setDesktopIdentity(const QString& desktopId) {
    QGuiApplication::setDesktopFileName(desktopId);
    QGuiApplication::setWindowIcon(applicationIcon());
}

} // namespace widgets
