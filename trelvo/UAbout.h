#pragma once

#include "ui_UAbout.h"

#include <QDialog>

// The About window: name and version, logo, home-page link, author, e-mail and the free-use note.
class TfmAbout : public QDialog, private Ui::TfmAbout {
    Q_OBJECT

public:
    explicit TfmAbout(QWidget* parent = nullptr);

    void Label5Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

extern TfmAbout* fmAbout;
