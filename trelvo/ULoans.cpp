#include "ULoans.h"

TfmLoans* fmLoans = nullptr;

TfmLoans::TfmLoans(QWidget* parent)
    : QDialog(parent)
{
}
