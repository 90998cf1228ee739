#pragma once

#include <QDialog>

class TfmLoans : public QDialog {
    Q_OBJECT

public:
    explicit TfmLoans(QWidget* parent = nullptr);
};

extern TfmLoans* fmLoans;
