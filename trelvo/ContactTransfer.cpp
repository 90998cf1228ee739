#include "ContactTransfer.h"

#include "Utrelvo.h"

#include "ContactUid.h"
#include "Exporter.h"
#include "ICalendar.h"
#include "Importer.h"

#include "DBTableView.h"
#include "FileDialogs.h"
#include "Handlers.h"
#include "MessageBoxes.h"

#include "Connection.h"
#include "Field.h"
#include "Table.h"

#include <QAction>
#include <QDateTime>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include <optional>

namespace {

const QString kVCard4 = QStringLiteral("vCard 4.0 (*.vcf)");
const QString kVCard3 = QStringLiteral("vCard 3.0, for older programs (*.vcf)");
const QString kCsv = QStringLiteral("CSV (*.csv)");
const QString kICalendar = QStringLiteral("iCalendar: birthdays, events, loans due (*.ics)");

// The local .vcf and .csv files of a drop; empty unless every file is one.
QStringList contactFiles(const QMimeData* data) {
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        const QString suffix = QFileInfo(url.path()).suffix().toLower();
        if (!url.isLocalFile() ||
            (suffix != QLatin1String("vcf") && suffix != QLatin1String("csv")))
            return {};
        paths << url.toLocalFile();
    }
    return paths;
}

QString fileNames(const QStringList& paths) {
    QStringList names;
    for (const QString& path : paths)
        names << QFileInfo(path).fileName();
    return names.join(QLatin1String(", "));
}

// A name the desktop's file systems all take.
QString suggestedFileName(const QString& name) {
    QString file = name.isEmpty() ? QStringLiteral("contact") : name;
    for (const QChar c : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')})
        file.replace(c, QLatin1Char('_'));
    return file + QStringLiteral(".vcf");
}

// The wait cursor while a long import or export holds the window.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

ContactTransfer::ContactTransfer(TFtrelvo* window)
    : QObject(window)
    , m_window(window)
    , m_view(window->findChild<widgets::DBTableView*>(QStringLiteral("cxGrid1DBTableView1")))
    , m_menu(new QMenu(m_view))
    , m_importContacts(m_menu->addAction(QStringLiteral("Import contacts…")))
    , m_exportAllContacts(m_menu->addAction(QStringLiteral("Export all contacts…")))
    , m_exportThisContact(m_menu->addAction(QStringLiteral("Export this contact…"))) {
    m_menu->setObjectName(QStringLiteral("contactListMenu"));
    m_importContacts->setObjectName(QStringLiteral("actionImportContacts"));
    m_exportAllContacts->setObjectName(QStringLiteral("actionExportAllContacts"));
    m_exportThisContact->setObjectName(QStringLiteral("actionExportThisContact"));
    using widgets::connectHandler;
    connectHandler(m_importContacts, &QAction::triggered, this,
                   &ContactTransfer::importContactsExecute);
    connectHandler(m_exportAllContacts, &QAction::triggered, this,
                   &ContactTransfer::exportAllContactsExecute);
    connectHandler(m_exportThisContact, &QAction::triggered, this,
                   &ContactTransfer::exportThisContactExecute);

    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, &ContactTransfer::showMenu);
    m_view->setAcceptDrops(true);
    m_view->viewport()->setAcceptDrops(true);
    m_view->viewport()->installEventFilter(this);
}

bool ContactTransfer::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (!contactFiles(drag->mimeData()).isEmpty())
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = contactFiles(drop->mimeData());
        if (paths.isEmpty())
            return true;
        drop->acceptProposedAction();
        // The dragging program waits for the drop to end; the import runs after it.
        QMetaObject::invokeMethod(
            this, [this, paths] { widgets::runHandler(m_window, [&] { importFiles(paths); }); },
            Qt::QueuedConnection);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

void ContactTransfer::showMenu(const QPoint& position) {
    m_exportThisContact->setEnabled(m_window->tbldanni->RecordCount() > 0);
    m_menu->popup(m_view->viewport()->mapToGlobal(position));
}

namespace contactimport {

QStringList chooseFiles(QWidget* parent) {
    return widgets::FileDialogs::instance().openFiles(
        parent, QStringLiteral("Import contacts"),
        QStringLiteral("Contacts (*.vcf *.csv);;vCard (*.vcf);;CSV (*.csv)"));
}

QString summary(const QStringList& paths, const exchange::ImportReport& report) {
    return QStringLiteral("Imported from %1: %2 added, %3 updated.")
        .arg(fileNames(paths))
        .arg(report.addedCount)
        .arg(report.updatedCount);
}

} // namespace contactimport

void ContactTransfer::importFiles(const QStringList& paths) {
    std::optional<BusyCursor> busy(std::in_place);
    m_window->tbldanni->settle();
    // The box counts; it names no contact.
    const exchange::ImportReport report =
        exchange::importFiles(*m_window->ADOConnection1, paths, {false, false, 0});
    m_window->tbldanni->Refresh();
    if (report.addedCount > 0)
        m_window->tbldanni->Last();
    busy.reset();
    widgets::MessageBoxes::instance().inform(m_window, contactimport::summary(paths, report));
}

void ContactTransfer::importContactsExecute() {
    const QStringList paths = contactimport::chooseFiles(m_window);
    if (!paths.isEmpty())
        importFiles(paths);
}

QList<exchange::ContactRecord> ContactTransfer::contactsOfFile() {
    m_window->tbldanni->settle();
    return exchange::contactsForExport(*m_window->ADOConnection1);
}

void ContactTransfer::exportAllContactsExecute() {
    exportContacts(contactsOfFile(), QStringLiteral("Export all contacts"),
                   QStringLiteral("contacts.vcf"), {kVCard4, kVCard3, kCsv, kICalendar});
}

void ContactTransfer::exportThisContactExecute() {
    m_window->tbldanni->settle();
    const std::optional<exchange::ContactRecord> contact =
        exchange::contactForExport(*m_window->ADOConnection1, m_window->tbldanniid->AsInteger());
    if (contact) {
        exportContacts({*contact}, QStringLiteral("Export this contact"),
                       suggestedFileName(contact->displayName()), {kVCard4, kVCard3});
    }
}

void ContactTransfer::exportContacts(const QList<exchange::ContactRecord>& contacts,
                                     const QString& caption, const QString& suggestedName,
                                     const QStringList& filters) {
    QString filter = filters.first();
    const QString path = widgets::FileDialogs::instance().saveFile(
        m_window, caption, suggestedName, filters.join(QLatin1String(";;")), &filter);
    if (path.isEmpty())
        return;
    std::optional<BusyCursor> busy(std::in_place);
    QByteArray data;
    if (filter == kCsv) {
        data = exchange::contactsCsv(contacts);
    } else if (filter == kICalendar) {
        const exchange::ContactUids uids(m_window->ADOConnection1->fileSalt());
        data = exchange::calendarFile(contacts, exchange::readLoans(*m_window->ADOConnection1),
                                      uids, QDateTime::currentDateTime());
    } else {
        data = exchange::vcardFile(contacts, filter == kVCard3 ? exchange::VCardVersion::V3
                                                               : exchange::VCardVersion::V4);
    }
    exchange::writeFile(path, data);
    busy.reset();
    widgets::MessageBoxes::instance().inform(
        m_window,
        QStringLiteral("Exported %1 to %2.")
            .arg(contacts.size() == 1 ? QStringLiteral("1 contact")
                                      : QStringLiteral("%1 contacts").arg(contacts.size()),
                 path));
}
