#pragma once

#include <QEvent>

#include <functional>

class QObject;

namespace widgets {

// Gives `handle` every event of `type` that `watched` receives, before `watched` itself does;
// `handle` returns true to stop the event there. The hook lives as long as `watched`.
using EventHandle = std::function<bool(QObject* watched, QEvent* event)>;
void hookEvent(QObject* watched, QEvent::Type type, EventHandle handle);

} // namespace widgets
