#pragma once

#include <QTest>
#include <QWidget>

// Another window takes the focus and then window gets it back, as when the user switches to
// another program and returns: what the window does on activation runs once more. False when
// either activation did not arrive.
inline bool activateAfterAnother(QWidget* window) {
    QWidget other;
    other.show();
    other.activateWindow();
    if (!QTest::qWaitForWindowActive(&other))
        return false;
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}
