#pragma once

#include "ui_Ufilters.h"

#include <QDialog>
#include <QSet>
#include <QString>

#include <memory>

namespace store {
class Connection;
class DataSource;
class Field;
class Query;
} // namespace store

namespace widgets {
class DBGridColumn;
}

// The Filters window: a read-only list of the contacts, narrowed to a birth month or to the
// contacts where one of eight text fields contains a typed text. It runs its own query over the
// main window's connection and looks the full names up in the main window's contacts.
class TfmFilters : public QDialog, private Ui::TfmFilters {
    Q_OBJECT

public:
    explicit TfmFilters(QWidget* parent = nullptr);

    void cxComboBox1PropertiesChange();
    void cxTextEdit1PropertiesChange();

    // The components that are not widgets, in declaration order; the window owns them.
    store::Query* qry = nullptr;
    store::DataSource* dsqry = nullptr;
    widgets::DBGridColumn* cxGrid1DBTableView1id = nullptr;
    widgets::DBGridColumn* cxGrid1DBTableView1rd = nullptr;
    widgets::DBGridColumn* cxGrid1DBTableView1fullname = nullptr;
    widgets::DBGridColumn* cxGrid1DBTableView1other = nullptr;
    widgets::DBGridColumn* cxGrid1DBTableView1DBColumn1 = nullptr;
    widgets::DBGridColumn* cxGrid1DBTableView1Column1 = nullptr;
    store::Field* qrybday = nullptr;
    store::Field* qryid = nullptr;
    store::Field* qryime = nullptr;
    store::Field* qryprezime = nullptr;
    store::Field* qryfamilia = nullptr;
    store::Field* qryrd = nullptr;
    store::Field* qryother = nullptr;
    store::Field* qryadres = nullptr;
    store::Field* qrytel = nullptr;
    store::Field* qrytel1 = nullptr;
    store::Field* qrytel2 = nullptr;
    store::Field* qrytimer1 = nullptr;
    store::Field* qrytimer2 = nullptr;
    store::Field* qrytimer3 = nullptr;
    store::Field* qrytimer4 = nullptr;
    store::Field* qryts1 = nullptr;
    store::Field* qryts2 = nullptr;
    store::Field* qryts3 = nullptr;
    store::Field* qryts4 = nullptr;
    store::Field* qrystatus = nullptr;

private:
    // A search's text, the ids it listed and the file's data version before it ran: while the
    // file is unchanged, a text containing it lists some of those rows only, so those alone are
    // tested.
    struct Search {
        QString text;
        std::shared_ptr<const QSet<qint64>> ids; // null: nothing to narrow
        qint64 dataVersion = 0;
    };

    static bool narrows(const Search& previous, const QString& text, qint64 dataVersion);
    std::shared_ptr<const QSet<qint64>> listedIds() const;
    void fitMonthBox();
    void setupQuery(QWidget* mainWindow);
    void bindFields();
    void setupGrid(QWidget* mainWindow);

    Search m_lastSearch;
};

extern TfmFilters* fmFilters;
