#pragma once

namespace store {

// What a data-change notice is about.
enum class DataChange {
    FieldChanged,   // a value of the current row changed; the notice names the field
    RowMoved,       // the cursor moved to another row
    DataSetChanged, // the data set as a whole changed: opened, closed, re-read, filtered, a row
                    // appended, saved, dropped or deleted
};

enum class DataSetState { Inactive, Browse, Edit, Insert };

} // namespace store
