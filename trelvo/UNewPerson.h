#pragma once

#include "ui_UNewPerson.h"

#include <QDialog>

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
    void okPressed();
};

extern TfmNewPerson* fmNewPerson;
