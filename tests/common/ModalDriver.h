#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Acts on a real modal window from inside the loop that shows it (QDialog::exec, a message box):
// a timer looks at QApplication::activeModalWidget() on each turn of that loop, and the act runs
// as soon as it is a visible T. A window that the act leaves open is closed after it, so that the
// loop ends however the act went. Make it before the step that opens the window; it stops looking
// when it goes out of scope.
template <typename T> class ModalDriver {
public:
    enum class Times { Once, Every };

    // Once: the first such window only; when none has come within kWaitMs, the active modal
    // widget, whatever it is, is closed, so that a test whose window never shows fails instead of
    // hanging. Every: each such window, for as long as this object lives.
    explicit ModalDriver(std::function<void(T*)> act, Times times = Times::Once)
        : m_act(std::move(act))
        , m_times(times) {
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this] { poll(); });
        m_poll.start(0);
    }
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    static constexpr int kWaitMs = 10000;

    int acted() const { return m_acted; }

private:
    void poll() {
        m_poll.setInterval(5);
        QWidget* modal = QApplication::activeModalWidget();
        QPointer<T> window = qobject_cast<T*>(modal);
        if (!window || !window->isVisible()) {
            if (m_times == Times::Once && m_deadline.hasExpired()) {
                m_poll.stop();
                if (modal)
                    close(modal);
            }
            return;
        }
        if (m_times == Times::Once)
            m_poll.stop();
        ++m_acted;
        m_act(window);
        if (window && window->isVisible())
            close(window);
    }

    // The window's own rules for closing are not asked again: the test is done with it.
    static void close(QWidget* window) {
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->QDialog::done(QDialog::Rejected);
        else
            window->close();
    }

    std::function<void(T*)> m_act;
    Times m_times;
    QTimer m_poll;
    QDeadlineTimer m_deadline{kWaitMs};
    int m_acted = 0;
};
