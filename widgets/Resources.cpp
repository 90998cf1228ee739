#include "Resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must not be used inside a namespace.
static void initWidgetsResources() {
    Q_INIT_RESOURCE(widgets);
}

namespace widgets {

void initResources() {
    initWidgetsResources();
}

} // namespace widgets
