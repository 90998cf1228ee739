#pragma once

#include <QObject>
#include <QStringList>

class QAction;
class QMenu;
class TFtrelvo;

namespace widgets {
class DBTableView;
}

namespace exchange {
struct ContactRecord;
}

// Import and export on the main window's contact list: .vcf and .csv files dropped on it are
// imported, and its context menu offers "Import contacts…", "Export all contacts…" and "Export
// this contact…" with the desktop's file dialog. The toolbar stays as it is.
class ContactTransfer : public QObject {
    Q_OBJECT

public:
    explicit ContactTransfer(TFtrelvo* window);

    // All or nothing: a refused contact shows the import's message in the error box and
    // imports none; otherwise a summary box, and the list shows the new contacts at once.
    void importFiles(const QStringList& paths);
    void importContactsExecute();
    void exportAllContactsExecute();
    void exportThisContactExecute();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showMenu(const QPoint& position);
    QList<exchange::ContactRecord> contactsOfFile();
    void exportContacts(const QList<exchange::ContactRecord>& contacts, const QString& caption,
                        const QString& suggestedName, const QStringList& filters);

    TFtrelvo* m_window;
    widgets::DBTableView* m_view;
    QMenu* m_menu;
    QAction* m_importContacts;
    QAction* m_exportAllContacts;
    QAction* m_exportThisContact;
};
