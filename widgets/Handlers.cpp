#include "Handlers.h"

#include "MessageBoxes.h"

#include <QWidget>

namespace widgets {

void reportHandlerError(QObject* context, const std::exception& error) noexcept {
    try {
        auto* widget = qobject_cast<QWidget*>(context);
        MessageBoxes::instance().showError(widget ? widget->window() : nullptr,
                                           QString::fromUtf8(error.what()));
    } catch (...) {
        // Showing the box itself failed; there is nothing left to tell the user with.
    }
}

} // namespace widgets
