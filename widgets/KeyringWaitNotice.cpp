#include "KeyringWaitNotice.h"

#include "Keyring.h"

#include <QPointer>
#include <QTimer>

namespace widgets {

namespace {

QPointer<KeyringWaitNotice>& shownNotice() {
    static QPointer<KeyringWaitNotice> notice;
    return notice;
}

} // namespace

KeyringWaitNotice::KeyringWaitNotice()
    : QLabel(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("KeyringWaitNotice"));
    setWindowTitle(QStringLiteral("Waiting for the desktop keyring"));
    setText(QStringLiteral("Waiting for the desktop keyring to be unlocked.\n"
                           "Answer its prompt to go on."));
    setMargin(16);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    QTimer::singleShot(kDelayMs, this, &QWidget::show);
}

void KeyringWaitNotice::install() {
    store::keyring::setWaitObserver([](bool waiting) {
        delete shownNotice();
        if (waiting)
            shownNotice() = new KeyringWaitNotice;
    });
}

} // namespace widgets
