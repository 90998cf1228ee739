#include "ButtonKeys.h"

#include <QKeyEvent>
#include <QPushButton>

namespace widgets {
namespace {

class EnterPressesButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || event->type() != QEvent::KeyPress ||
            !isEnter(*static_cast<QKeyEvent*>(event)))
            return QObject::eventFilter(watched, event);
        if (button->isEnabled())
            button->click();
        return true;
    }

private:
    static bool isEnter(const QKeyEvent& key) {
        const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
        return enter && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    }
};

} // namespace

void pressFocusedButtonsOnEnter(QWidget* window) {
    auto* filter = new EnterPressesButton(window);
    for (QPushButton* button : window->findChildren<QPushButton*>())
        button->installEventFilter(filter);
}

} // namespace widgets
