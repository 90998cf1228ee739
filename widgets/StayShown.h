#pragma once

class QWidget;

namespace widgets {

// A modal window asks for no minimise button, but a window manager may still minimise it, and
// with it the main window it belongs to: the user is left with an empty screen and a program that
// waits for a window nobody sees. Such a window and the window it belongs to come back at once.
void restoreWhenMinimized(QWidget* window);

} // namespace widgets
