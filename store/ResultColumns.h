#pragma once

#include <vector>

namespace store {

class DataSet;
class Statement;

// Each stored field's column in the result of a statement stepped once, the name matched without
// regard to case (the engine knows a result's columns only after its first step); refuses a
// result lacking one with "<component>: Field 'x' not found".
std::vector<int> resultColumns(const DataSet& dataSet, const Statement& statement);

} // namespace store
