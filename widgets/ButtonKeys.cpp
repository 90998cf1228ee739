#include "ButtonKeys.h"

#include "EventHook.h"

#include <QKeyEvent>
#include <QPushButton>

namespace widgets {
namespace {

bool isEnter(const QKeyEvent& key) {
    const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    return enter && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

// Qt's autoDefault would press a focused button too, but a dialog then makes its first such
// button the default, and Enter in any field would press it (close the editor).
void pressFocusedButtonsOnEnter(QWidget* window) {
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        hookEvent(
            button, QEvent::KeyPress,
            [button](QObject*, QEvent* event) {
                if (!isEnter(*static_cast<QKeyEvent*>(event)))
                    return false;
                if (button->isEnabled())
                    button->click();
                return true;
            });
    }
}

} // namespace widgets
