#include "StayShown.h"

#include <QEvent>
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

class RestoreWhenMinimized : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWidget*>(watched);
        if (window && event->type() == QEvent::WindowStateChange && window->isMinimized())
            restoreLater(window);
        return QObject::eventFilter(watched, event);
    }

private:
    // After the window manager's own handling of the minimise, which would undo a restore made
    // while its state change is still being delivered.
    static void restoreLater(QWidget* window) {
        QTimer::singleShot(0, window, [window, owner = QPointer<QWidget>(window->parentWidget())] {
            showUnminimized(owner ? owner->window() : nullptr);
            showUnminimized(window);
            window->raise();
            window->activateWindow();
        });
    }
};

} // namespace

void restoreWhenMinimized(QWidget* window) {
    window->installEventFilter(new RestoreWhenMinimized(window));
}

} // namespace widgets
