#pragma once

#include "MessageBoxes.h"

#include <QString>
#include <QStringList>

#include <functional>

// Records every box that would have been shown and answers confirmations as the test says.
// Installed for its lifetime.
class FakeMessageBoxes : public widgets::MessageBoxes {
public:
    FakeMessageBoxes() { widgets::MessageBoxes::setInstance(this); }
    ~FakeMessageBoxes() override { widgets::MessageBoxes::setInstance(nullptr); }

    void showError(QWidget*, const QString& message) override {
        errors << widgets::errorBoxText(message);
    }
    void showStartupError(const QString& errorKind, const QString& message) override {
        startupErrors << errorKind + QLatin1Char('|') + message;
    }
    bool confirm(QWidget*, const QString& question) override {
        questions << question;
        return confirmAnswer;
    }
    bool confirmLoss(QWidget* parent, const QString& question) override {
        return confirm(parent, question);
    }
    widgets::ConflictAnswer askConflict(QWidget*, const QString& question,
                                        widgets::ConflictKind) override {
        conflicts << question;
        return conflictAnswer;
    }
    widgets::FirstStartAnswer askFirstStart(const QString& question) override {
        firstStartQuestions << question;
        return firstStartAnswers.isEmpty() ? widgets::FirstStartAnswer::Quit
                                           : firstStartAnswers.takeFirst();
    }
    void alert(const QString& text) override {
        alerts << text;
        if (onAlert)
            onAlert(text);
    }

    void inform(QWidget*, const QString& text) override { informations << text; }

    QStringList errors;
    QStringList startupErrors;
    QStringList questions;
    QStringList alerts;
    QStringList informations;
    bool confirmAnswer = false;
    QStringList conflicts;
    widgets::ConflictAnswer conflictAnswer = widgets::ConflictAnswer::BackToEditing;
    std::function<void(const QString&)> onAlert; // runs while the "box" is open
    QStringList firstStartQuestions;
    QList<widgets::FirstStartAnswer> firstStartAnswers; // in turn; then Quit
};
