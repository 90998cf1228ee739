#pragma once

#include <QObject>
#include <QStringList>

class QAction;
class QMenu;
class QWidget;
class TFtrelvo;

namespace widgets {
class DBTableView;
}

namespace exchange {
struct ContactRecord;
struct ImportedContact;
struct ImportReport;
} // namespace exchange

// The steps of an import that the contact list and the first start share.
namespace contactimport {

// The desktop's file dialog for the .vcf and .csv files to import; empty when cancelled.
QStringList chooseFiles(QWidget* parent);
// "Imported from a.vcf: 3 added, 1 updated."
QString summary(const QStringList& paths, const exchange::ImportReport& report);

} // namespace contactimport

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
