#pragma once

// For Trelvo's tests only: the main window comes from the trelvo_ui library.
#include "UStartup.h"
#include "Utrelvo.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>

namespace store {
class Clock;
}

// Trelvo's main window made as the program makes it, over the working directory's 4rd.mdb, with
// the given clock (the system's when none), shown and active, and its first activation's event
// scan taken. nullptr when it could not be made or never became active, so that the caller's
// QVERIFY fails.
inline std::unique_ptr<TFtrelvo> startMainWindow(const store::Clock* clock = nullptr) {
    std::unique_ptr<TFtrelvo> window = trelvo::createMainWindow();
    if (!window)
        return nullptr;
    if (clock)
        window->setClock(clock);
    window->show();
    if (!QTest::qWaitForWindowActive(window.get()))
        return nullptr;
    QCoreApplication::processEvents();
    return window;
}
