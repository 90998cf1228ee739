#pragma once

#include <QDialog>

class TfmNewPerson : public QDialog {
    Q_OBJECT

public:
    explicit TfmNewPerson(QWidget* parent = nullptr);
};

extern TfmNewPerson* fmNewPerson;
