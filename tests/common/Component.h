#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

// The component named name (its objectName) among window's children, as the GUI tests find them.
// A missing one ends the run with its name: nothing after it could pass.
template <typename T = QWidget> T* component(const QObject* window, const QString& name) {
    auto* found = window->findChild<T*>(name);
    if (!found)
        qFatal("missing component %s", qPrintable(name));
    return found;
}
