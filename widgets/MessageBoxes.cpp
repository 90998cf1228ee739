#include "MessageBoxes.h"

#include "StayShown.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace widgets {
namespace {

QString moduleName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

// Box texts carry names, notes and messages from the file: they are shown exactly as they stand,
// never read as markup (a name "<img src=...>" would load a picture into the box).
class PlainMessageBox : public QMessageBox {
public:
    PlainMessageBox(Icon icon, const QString& title, const QString& text, StandardButtons buttons,
                    QWidget* parent = nullptr)
        : QMessageBox(icon, title, QString(), buttons, parent) {
        setTextFormat(Qt::PlainText);
        setText(text);
        // As the secondary windows: a box asks for no minimise or maximise button, and one that
        // a window manager minimises all the same comes back, since the program waits for it.
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
        restoreWhenMinimized(this);
    }
};

// Keep mine, take theirs, back.
QStringList conflictButtons(ConflictKind kind) {
    switch (kind) {
    case ConflictKind::Changed:
        break;
    case ConflictKind::Deleted:
        return {QStringLiteral("Save it again"), QStringLiteral("Let it go"),
                QStringLiteral("Back to editing")};
    case ConflictKind::Delete:
        return {QStringLiteral("Delete anyway"), QStringLiteral("Take the other version"),
                QStringLiteral("Back")};
    }
    return {QStringLiteral("Keep my values"), QStringLiteral("Take the other version"),
            QStringLiteral("Back to editing")};
}

// The real boxes. Boxes without a parent are centred on the screen.
class SystemMessageBoxes : public MessageBoxes {
public:
    void showError(QWidget* parent, const QString& message) override {
        PlainMessageBox box(QMessageBox::Critical, applicationTitle(), errorBoxText(message),
                            QMessageBox::Ok, parent ? parent->window() : nullptr);
        box.exec();
    }

    void showStartupError(const QString& errorKind, const QString& message) override {
        const QString text = QStringLiteral("Exception %1 in module %2.\n%3")
                                 .arg(errorKind, moduleName(), errorBoxText(message));
        PlainMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), text,
                            QMessageBox::Ok);
        box.exec();
    }

    bool confirm(QWidget*, const QString& question) override {
        return askYesNo(question, QMessageBox::Yes);
    }

    bool confirmLoss(QWidget*, const QString& question) override {
        return askYesNo(question, QMessageBox::No);
    }

    static bool askYesNo(const QString& question, QMessageBox::StandardButton defaultAnswer) {
        PlainMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), question,
                            QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(defaultAnswer);
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    }

    ConflictAnswer askConflict(QWidget* parent, const QString& question,
                               ConflictKind kind) override {
        PlainMessageBox box(QMessageBox::Warning, applicationTitle(), question,
                            QMessageBox::NoButton, parent ? parent->window() : nullptr);
        const QStringList captions = conflictButtons(kind);
        QAbstractButton* keep = box.addButton(captions.at(0), QMessageBox::AcceptRole);
        QAbstractButton* take = box.addButton(captions.at(1), QMessageBox::DestructiveRole);
        QPushButton* back = box.addButton(captions.at(2), QMessageBox::RejectRole);
        keep->setObjectName(QStringLiteral("keepMine"));
        take->setObjectName(QStringLiteral("takeTheirs"));
        back->setObjectName(QStringLiteral("backToEditing"));
        box.setDefaultButton(back);
        box.setEscapeButton(back);
        box.exec();
        if (box.clickedButton() == keep)
            return ConflictAnswer::KeepMine;
        if (box.clickedButton() == take)
            return ConflictAnswer::TakeTheirs;
        return ConflictAnswer::BackToEditing;
    }

    FirstStartAnswer askFirstStart(const QString& question) override {
        PlainMessageBox box(QMessageBox::Question, applicationTitle(), question,
                            QMessageBox::NoButton);
        QPushButton* make =
            box.addButton(QStringLiteral("New address book"), QMessageBox::AcceptRole);
        QPushButton* import =
            box.addButton(QStringLiteral("Import contacts…"), QMessageBox::AcceptRole);
        QPushButton* quit = box.addButton(QStringLiteral("Quit"), QMessageBox::RejectRole);
        make->setObjectName(QStringLiteral("newAddressBook"));
        import->setObjectName(QStringLiteral("importContacts"));
        quit->setObjectName(QStringLiteral("quit"));
        box.setDefaultButton(make);
        box.setEscapeButton(quit);
        box.exec();
        if (box.clickedButton() == make)
            return FirstStartAnswer::NewAddressBook;
        if (box.clickedButton() == import)
            return FirstStartAnswer::ImportContacts;
        return FirstStartAnswer::Quit;
    }

    void alert(const QString& text) override {
        QApplication::beep();
        PlainMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        box.exec();
    }

    void inform(QWidget* parent, const QString& text) override {
        PlainMessageBox box(QMessageBox::Information, applicationTitle(), text, QMessageBox::Ok,
                            parent ? parent->window() : nullptr);
        box.exec();
    }
};

MessageBoxes* g_replacement = nullptr;
QString g_applicationTitle;

QString errorKind(const std::exception& error) {
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status), &std::free);
    return QString::fromLatin1(status == 0 ? name.get() : typeid(error).name());
}

} // namespace

MessageBoxes& MessageBoxes::instance() {
    static SystemMessageBoxes systemBoxes;
    return g_replacement ? *g_replacement : systemBoxes;
}

void MessageBoxes::setInstance(MessageBoxes* boxes) {
    g_replacement = boxes;
}

QString applicationTitle() {
    return g_applicationTitle.isEmpty() ? QCoreApplication::applicationName() : g_applicationTitle;
}

void setApplicationTitle(const QString& title) {
    g_applicationTitle = title;
}

void reportStartupError(const std::exception& error) {
    MessageBoxes::instance().showStartupError(errorKind(error), QString::fromUtf8(error.what()));
}

QString errorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

} // namespace widgets
