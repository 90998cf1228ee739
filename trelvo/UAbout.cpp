#include "UAbout.h"

TfmAbout* fmAbout = nullptr;

TfmAbout::TfmAbout(QWidget* parent)
    : QDialog(parent)
{
}
