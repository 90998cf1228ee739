#pragma once

#include "ui_Ufilters.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace store {
class ContactSearch;
class DataSource;
class Field;
class KeyedQuery;
} // namespace store

namespace widgets {
class DBGridColumn;
}

// The Filters window: a read-only list of the contacts, narrowed to a birth month or to the
// contacts where one of eight text fields contains a typed text. It runs its own query over the
// main window's connection and looks the full names up in the main window's contacts. The
// searched texts and birth months are held in memory, so a change of either box lists its
// contacts without a scan of the file, and the grid reads only the rows it shows.
class TfmFilters : public QDialog, private Ui::TfmFilters {
    Q_OBJECT

public:
    explicit TfmFilters(QWidget* parent = nullptr);
    ~TfmFilters() override;

    void cxComboBox1PropertiesChange();
    void cxTextEdit1PropertiesChange();

    // The components that are not widgets, in declaration order; the window owns them.
    store::KeyedQuery* qry = nullptr;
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
    void list(std::function<std::vector<qint64>()> keys);
    void fitMonthBox();
    void setupQuery(QWidget* mainWindow);
    void bindFields();
    void setupGrid(QWidget* mainWindow);

    std::unique_ptr<store::ContactSearch> m_contacts;
};

extern TfmFilters* fmFilters;
