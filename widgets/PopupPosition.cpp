#include "PopupPosition.h"

#include <QScreen>
#include <QWidget>

namespace widgets {

QPoint popupPosition(const QWidget* widget, const QRect& anchor, const QSize& size) {
    const QPoint below = widget->mapToGlobal(anchor.bottomLeft() + QPoint(0, 1));
    const QScreen* screen = widget->screen();
    if (!screen)
        return below;
    const QRect available = screen->availableGeometry();
    QPoint position = below;
    if (position.y() + size.height() > available.y() + available.height())
        position.setY(widget->mapToGlobal(anchor.topLeft()).y() - size.height());
    const int rightmost = available.x() + available.width() - size.width();
    position.setX(qBound(available.left(), position.x(), rightmost));
    position.setY(qMax(available.top(), position.y()));
    return position;
}

} // namespace widgets
