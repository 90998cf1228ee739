#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace widgets {

// The desktop's file dialogs behind one interface, so that tests can answer them (setInstance).
class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // The files the user picked; empty when the dialog was cancelled.
    virtual QStringList openFiles(QWidget* parent, const QString& caption,
                                  const QString& filters) = 0;
    // The file to write, empty when cancelled; *selectedFilter is the filter to start with and
    // becomes the one the user chose.
    virtual QString saveFile(QWidget* parent, const QString& caption, const QString& suggestedName,
                             const QString& filters, QString* selectedFilter) = 0;

    static FileDialogs& instance();
    // Replaces the dialogs (a test's fake); nullptr puts the real ones back.
    static void setInstance(FileDialogs* dialogs);
};

} // namespace widgets
