#include "Gauge.h"

#include <QPainter>

#include <algorithm>

namespace widgets {
namespace {

constexpr int kBorderWidth = 1;

int percentOf(int position, int maximum) {
    if (maximum <= 0)
        return 0;
    return static_cast<int>(qint64(position) * 100 / maximum);
}

} // namespace

Gauge::Gauge(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Gauge::setMaximum(int maximum) {
    const int newMaximum = std::max(maximum, minimum());
    changeRange(newMaximum, std::min(m_position, newMaximum));
}

void Gauge::setPosition(int position) {
    changeRange(m_maximum, std::clamp(position, minimum(), m_maximum));
}

void Gauge::changeRange(int maximum, int position) {
    const int shownBefore = percentDone();
    m_maximum = maximum;
    m_position = position;
    if (percentDone() != shownBefore)
        repaint();
}

int Gauge::percentDone() const {
    return percentOf(m_position, m_maximum);
}

QString Gauge::text() const {
    return QStringLiteral("%1%").arg(percentDone());
}

QSize Gauge::sizeHint() const {
    return {100, fontMetrics().height() + 2 * (kBorderWidth + 1)};
}

void Gauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setBrush(Qt::white);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    const QRect inside = rect().adjusted(kBorderWidth, kBorderWidth, -kBorderWidth, -kBorderWidth);
    // The bar follows the shown percentage, so that nothing changes between two repaints.
    QRect bar = inside;
    bar.setWidth(inside.width() * percentDone() / 100);
    painter.fillRect(bar, palette().color(QPalette::Inactive, QPalette::Highlight));

    painter.setPen(palette().color(QPalette::Text));
    painter.setClipRect(inside.adjusted(bar.width(), 0, 0, 0));
    painter.drawText(inside, Qt::AlignCenter, text());
    painter.setPen(palette().color(QPalette::Inactive, QPalette::HighlightedText));
    painter.setClipRect(bar);
    painter.drawText(inside, Qt::AlignCenter, text());
}

} // namespace widgets
