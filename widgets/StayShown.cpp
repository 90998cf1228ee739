#include "StayShown.h"

#include "EventHook.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace widgets {
namespace {

void showUnminimized(QWidget* window) {
    if (!window || !window->isMinimized())
        return;
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
}

// After the window manager's own handling of the minimise, which would undo a restore made while
// its state change is still being delivered.
void restoreLater(QWidget* window) {
    QTimer::singleShot(
        0, window,
        [window, owner = QPointer<QWidget>(window->parentWidget())] {
            showUnminimized(owner ? owner->window() : nullptr);
            showUnminimized(window);
            window->raise();
            window->activateWindow();
        });
}

} // namespace

void restoreWhenMinimized(QWidget* window) {
    hookEvent(
        window, QEvent::WindowStateChange,
        [window](QObject*, QEvent*) {
            if (window->isMinimized())
                restoreLater(window);
            return false;
        });
}

} // namespace widgets
