#pragma once

#include <QColor>

namespace widgets {

// One named look of a grid element (a cell highlight, the selected row, the footer).
struct GridStyle {
    QColor color;     // background
    QColor textColor; // invalid: the palette's text colour
};

} // namespace widgets
