#include "MessageBoxes.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

namespace widgets {
namespace {

QString applicationTitle() {
    return QGuiApplication::applicationDisplayName();
}

QString moduleName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

// The real boxes. Boxes without a parent are centred on the screen.
class SystemMessageBoxes : public MessageBoxes {
public:
    void showError(QWidget* parent, const QString& message) override {
        QMessageBox box(QMessageBox::Critical, applicationTitle(), errorBoxText(message),
                        QMessageBox::Ok, parent ? parent->window() : nullptr);
        box.exec();
    }

    void showStartupError(const QString& errorKind, const QString& message) override {
        const QString text = QStringLiteral("Exception %1 in module %2.\n%3")
                                 .arg(errorKind, moduleName(), errorBoxText(message));
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), text,
                        QMessageBox::Ok);
        box.exec();
    }

    bool confirm(QWidget*, const QString& question) override {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), question,
                        QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    }

    void alert(const QString& text) override {
        QApplication::beep();
        QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        box.exec();
    }
};

MessageBoxes* g_replacement = nullptr;

} // namespace

MessageBoxes& MessageBoxes::instance() {
    static SystemMessageBoxes systemBoxes;
    return g_replacement ? *g_replacement : systemBoxes;
}

void MessageBoxes::setInstance(MessageBoxes* boxes) {
    g_replacement = boxes;
}

QString errorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

} // namespace widgets
