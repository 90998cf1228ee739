#pragma once

#include "ui_UNewPerson.h"

#include <QDialog>

namespace store {
class DataSet;
}

// The contact editor. Its fields are bound to the current row of the main window's contacts table;
// OK makes the table save (or drop) that row and read its rows again.
class TfmNewPerson : public QDialog, private Ui::TfmNewPerson {
    Q_OBJECT

public:
    explicit TfmNewPerson(QWidget* parent = nullptr);

    void FormCreate();
    void cxButton1Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void bindToMainWindow(QWidget* mainWindow);
    void okPressed();

    // The main window's components, reached by name: tbldanni, whose current row the fields edit
    // through DataSource1.
    store::DataSet* m_contacts = nullptr;
};

extern TfmNewPerson* fmNewPerson;
