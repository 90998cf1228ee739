#pragma once

#include <QIcon>
#include <QString>

namespace widgets {

// The address book's icon in every size the launcher's theme icon comes in.
QIcon applicationIcon();

// Ties the program's windows to its desktop entry (the Wayland app id, the taskbar's launcher
// and icon) and gives them the address book's icon. Needs the QApplication.
void setDesktopIdentity(const QString& desktopId);

} // namespace widgets
