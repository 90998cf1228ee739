#pragma once

#include <QDialog>

class TfmFilters : public QDialog {
    Q_OBJECT

public:
    explicit TfmFilters(QWidget* parent = nullptr);
};

extern TfmFilters* fmFilters;
