#pragma once

#include "FileDialogs.h"

// Answers the file dialogs as the test says and records what they were asked. Installed for
// its lifetime.
class FakeFileDialogs : public widgets::FileDialogs {
public:
    FakeFileDialogs() { widgets::FileDialogs::setInstance(this); }
    ~FakeFileDialogs() override { widgets::FileDialogs::setInstance(nullptr); }

    QStringList openFiles(QWidget*, const QString& caption, const QString&) override {
        captions << caption;
        return filesToOpen;
    }
    QString saveFile(QWidget*, const QString& caption, const QString& suggestedName, const QString&,
                     QString* selectedFilter) override {
        captions << caption;
        suggestedNames << suggestedName;
        if (!filterToChoose.isEmpty())
            *selectedFilter = filterToChoose;
        return fileToSave;
    }

    QStringList filesToOpen;
    QString fileToSave;
    QString filterToChoose;
    QStringList captions;
    QStringList suggestedNames;
};
