#include "DBGridFooter.h"

#include "DBGridColumn.h"
#include "DBTableView.h"

#include <QHeaderView>
#include <QPainter>

namespace widgets {

DBGridFooter::DBGridFooter(DBTableView* view)
    : QWidget(view)
    , m_view(view) {
    setObjectName(QStringLiteral("footer"));
}

QSize DBGridFooter::sizeHint() const {
    return {0, fontMetrics().height() + 8};
}

void DBGridFooter::paintEvent(QPaintEvent*) {
    const GridStyle style = m_view->footerStyle();
    QPainter painter(this);
    painter.fillRect(rect(),
                     style.color.isValid() ? style.color : palette().color(QPalette::Button));
    const QColor textColor =
        style.textColor.isValid() ? style.textColor : palette().color(QPalette::ButtonText);
    const QHeaderView* header = m_view->horizontalHeader();
    for (const DBGridColumn* column : m_view->columns()) {
        if (!column->footerCount())
            continue;
        const int index = column->index();
        const QRect cell(header->sectionViewportPosition(index) + 2, 2,
                         header->sectionSize(index) - 4, height() - 4);
        painter.setPen(textColor.darker(130));
        painter.drawLine(cell.topLeft(), cell.topRight());
        painter.drawLine(cell.topLeft(), cell.bottomLeft());
        painter.setPen(textColor);
        painter.drawText(cell.adjusted(2, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter,
                         m_view->footerText(index));
    }
}

} // namespace widgets
