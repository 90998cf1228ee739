#pragma once

#include "ui_ULoans.h"

#include <QDialog>
#include <QPointer>

namespace store {
class Clock;
class DataSet;
class DataSource;
} // namespace store

namespace widgets {
class DBGridColumn;
}

// The Loans window: the loans of the main window's current contact, or of all contacts, edited in
// place in the main window's loans table.
class TfmLoans : public QDialog, private Ui::TfmLoans {
    Q_OBJECT

public:
    explicit TfmLoans(QWidget* parent = nullptr);
    ~TfmLoans() override;

    // The grid's columns, owned by its view, in declaration order.
    widgets::DBGridColumn* cxGrid1DBTableView1DBColumn1 = nullptr; // What
    widgets::DBGridColumn* cxGrid1DBTableView1DBColumn3 = nullptr; // When
    widgets::DBGridColumn* cxGrid1DBTableView1DBColumn4 = nullptr; // Date Back
    widgets::DBGridColumn* cxGrid1DBTableView1DBColumn2 = nullptr; // person

    void FormActivate();
    void FormDestroy();
    void cxButton2Click();
    void cxButton3Click();
    void cxButton4Click();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindToMainWindow(QWidget* mainWindow);
    void setupGrid();
    void showRecordCount();
    int currentContactId() const;
    void commitOpenCell();
    bool holdsRefusedEntry() const;
    bool cancelPendingRow();

    bool hasLoans() const;
    store::DataSet& loans() const;
    store::DataSet& contacts() const;

    // The main window's components, reached by name: dsZaemi over tblzaemi, DataSource1 over
    // tbldanni.
    QPointer<store::DataSource> m_loansSource;
    QPointer<store::DataSource> m_contactsSource;
    // The main window's "now", which its clock (LMDInformationLabel1) shows.
    const store::Clock* m_clock = nullptr;
};

extern TfmLoans* fmLoans;
