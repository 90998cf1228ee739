#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace widgets {

// Where a pop-up of `size` opens for `anchor`, a rectangle in `widget`'s coordinates: below it
// where it fits, otherwise above it, and never past the sides or the top of the widget's screen.
QPoint popupPosition(const QWidget* widget, const QRect& anchor, const QSize& size);

} // namespace widgets
