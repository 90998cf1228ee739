#include "EventHook.h"

#include <QObject>

namespace widgets {
namespace {

class EventHook : public QObject {
public:
    EventHook(QObject* watched, QEvent::Type type, EventHandle handle)
        : QObject(watched)
        , m_type(type)
        , m_handle(std::move(handle)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == m_type && m_handle(watched, event))
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type m_type;
    EventHandle m_handle;
};

} // namespace

void hookEvent(QObject* watched, QEvent::Type type, EventHandle handle) {
    watched->installEventFilter(new EventHook(watched, type, std::move(handle)));
}

} // namespace widgets
