#pragma once

#include "Error.h"

#include <QObject>
#include <QString>

namespace widgets {

// A component another window owns, found by its name, as the secondary windows bind to the main
// window's data components. A missing one is reported in the name of the window that asked.
template <typename Component>
Component* namedComponent(QObject* owner, const char* name, const QString& askingWindow) {
    auto* component = owner ? owner->findChild<Component*>(QLatin1String(name)) : nullptr;
    if (!component)
        throw store::Error(askingWindow,
                           QStringLiteral("The main window has no %1").arg(QLatin1String(name)));
    return component;
}

} // namespace widgets
