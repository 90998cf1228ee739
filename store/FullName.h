#pragma once

#include <QString>

namespace store {

class DataSet;

// The calculated Full name: ime, prezime and familia, each read as narrow text and replaced by a
// single blank when empty, joined by single blanks; the fullnames field cuts it to its size.
QString composeFullName(const QString& first, const QString& second, const QString& last);
// The calc-fields rule both programs use: fills "fullnames" of the row being calculated.
void calculateFullName(DataSet* contacts);

} // namespace store
