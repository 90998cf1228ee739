#include "FileDialogs.h"

#include <QFileDialog>

namespace widgets {

namespace {

class DesktopFileDialogs : public FileDialogs {
public:
    QStringList openFiles(QWidget* parent, const QString& caption,
                          const QString& filters) override {
        return QFileDialog::getOpenFileNames(parent, caption, QString(), filters);
    }

    QString saveFile(QWidget* parent, const QString& caption, const QString& suggestedName,
                     const QString& filters, QString* selectedFilter) override {
        return QFileDialog::getSaveFileName(parent, caption, suggestedName, filters,
                                            selectedFilter);
    }
};

FileDialogs* g_replacement = nullptr;

} // namespace

FileDialogs& FileDialogs::instance() {
    static DesktopFileDialogs desktopDialogs;
    return g_replacement ? *g_replacement : desktopDialogs;
}

void FileDialogs::setInstance(FileDialogs* dialogs) {
    g_replacement = dialogs;
}

} // namespace widgets
