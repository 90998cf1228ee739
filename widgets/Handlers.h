#pragma once

#include <QObject>

#include <exception>
#include <functional>
#include <stdexcept>
#include <utility>

class QWidget;

namespace widgets {

// Shows the program's error box for an exception that ended an event handler.
void reportHandlerError(QObject* context, const std::exception& error) noexcept;

// Runs one event handler: an exception ends it and shows the error box; none crosses the event
// loop.
template <typename Handler> void runHandler(QObject* context, Handler&& handler) noexcept {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        reportHandlerError(context, error);
    } catch (...) {
        reportHandlerError(context, std::runtime_error("Unknown error"));
    }
}

// Connects a signal to a handler method of a window through runHandler. The method may take
// fewer arguments than the signal carries.
template <typename Sender, typename Signal, typename Receiver, typename Method>
QMetaObject::Connection connectHandler(Sender* sender, Signal signal, Receiver* receiver,
                                       Method method) {
    return QObject::connect(
        sender, signal, receiver,
        [receiver, method](auto&&... args)
            -> decltype(std::invoke(method, receiver, std::forward<decltype(args)>(args)...),
                        void()) {
            runHandler(receiver, [&] { std::invoke(method, receiver, args...); });
        });
}

} // namespace widgets
