#pragma once

#include "StayShown.h"

#include <memory>

class QWidget;

namespace widgets {

// A secondary window: created by its command, stored in its unit variable, shown modally over the
// main window and destroyed when the modal loop ends, also when showing it fails. A minimise by
// the window manager is undone, since it would hide the main window with it.
template <typename Window> int showModalWindow(Window*& unitVariable, QWidget* mainWindow) {
    auto window = std::make_unique<Window>(mainWindow);
    unitVariable = window.get();
    struct ClearOnExit {
        Window*& variable;
        ~ClearOnExit() { variable = nullptr; }
    } clear{unitVariable};
    restoreWhenMinimized(window.get());
    return window->exec();
}

} // namespace widgets
