#pragma once

#include <QLabel>

namespace widgets {

// The small window that says the program is waiting for the desktop keyring while its unlock
// prompt is on screen, so that a start that waits for the user never shows a blank screen. It
// appears once a wait has lasted kDelayMs, takes no focus from the prompt, and goes when the wait
// ends.
class KeyringWaitNotice : public QLabel {
    Q_OBJECT

public:
    static constexpr int kDelayMs = 1000;

    // From now on every wait of this process for the keyring shows the notice.
    static void install();

private:
    KeyringWaitNotice();
};

} // namespace widgets
