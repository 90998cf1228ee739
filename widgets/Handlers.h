#pragma once

#include <QObject>

#include <exception>
#include <functional>
#include <stdexcept>
#include <utility>

class QWidget;

namespace widgets {

enum class HandlerResult {
    Done,
    Failed,        // an error ended the handler; the error box told the user
    BackToEditing, // a save or delete that another program's change refused was left for later
};

// Shows the program's error box for an exception that ended an event handler. A save or delete
// that another program's change refused asks instead how to go on (keep the user's values, take
// the other program's version, or go back) and does it; Done when it was answered either way.
HandlerResult reportHandlerError(QObject* context, const std::exception& error) noexcept;

// Runs one event handler: an exception ends it and shows the error box; none crosses the event
// loop.
template <typename Handler> HandlerResult runHandler(QObject* context, Handler&& handler) noexcept {
    try {
        std::forward<Handler>(handler)();
        return HandlerResult::Done;
    } catch (const std::exception& error) {
        return reportHandlerError(context, error);
    } catch (...) {
        return reportHandlerError(context, std::runtime_error("Unknown error"));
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
            runHandler(
                receiver, [&] { std::invoke(method, receiver, args...); });
        });
}

} // namespace widgets
