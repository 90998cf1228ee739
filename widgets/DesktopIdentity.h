#pragma once

#include <QString>

namespace widgets {

// Ties the program's windows to its desktop entry (the Wayland app id, the taskbar's launcher
// and icon) and gives them the address book's icon. Needs the QApplication.
void setDesktopIdentity(const QString& desktopId);

} // namespace widgets
