#include "Ufilters.h"

TfmFilters* fmFilters = nullptr;

TfmFilters::TfmFilters(QWidget* parent)
    : QDialog(parent)
{
}
