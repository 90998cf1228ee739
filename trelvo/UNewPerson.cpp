#include "UNewPerson.h"

TfmNewPerson* fmNewPerson = nullptr;

TfmNewPerson::TfmNewPerson(QWidget* parent)
    : QDialog(parent)
{
}
