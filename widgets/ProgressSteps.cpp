#include "ProgressSteps.h"

#include <QStyle>
#include <QStyleOptionProgressBar>

namespace widgets {

ProgressSteps::ProgressSteps(QProgressBar* bar)
    : m_bar(bar) {
}

void ProgressSteps::start(int steps) {
    m_position = 0;
    m_bar->setRange(0, steps > 0 ? steps : 1);
    m_bar->setValue(0);
    m_totalSteps = m_bar->maximum() - m_bar->minimum();
    const QString format = m_bar->format();
    const bool text = m_bar->isTextVisible();
    m_percentStep = text && format.contains(QLatin1String("%p")) ? qAbs(m_totalSteps / 100) : -1;
    if (text && format.contains(QLatin1String("%v")))
        m_percentStep = 1;
    QStyleOptionProgressBar option;
    option.initFrom(m_bar);
    option.minimum = m_bar->minimum();
    option.maximum = m_bar->maximum();
    option.progress = m_bar->value();
    option.textVisible = text;
    option.state |=
        m_bar->orientation() == Qt::Horizontal ? QStyle::State_Horizontal : QStyle::State_None;
    m_chunkWidth = m_bar->style()->pixelMetric(QStyle::PM_ProgressBarChunkWidth, &option, m_bar);
    const QRect groove =
        m_bar->style()->subElementRect(QStyle::SE_ProgressBarGroove, &option, m_bar);
    m_grooveLength = m_bar->orientation() == Qt::Horizontal ? groove.width() : groove.height();
}

void ProgressSteps::step() {
    ++m_position;
    if (paintedPictureChanges())
        flush();
}

void ProgressSteps::flush() {
    if (m_bar)
        m_bar->setValue(m_position);
}

bool ProgressSteps::paintedPictureChanges() const {
    const qint64 shown = m_bar->value();
    const qint64 difference = qAbs(m_position - shown);
    if (difference == 0)
        return false;
    if (m_position == m_bar->minimum() || m_position == m_bar->maximum())
        return true;
    if (m_percentStep >= 0 && difference >= m_percentStep)
        return true;
    return difference * m_grooveLength > m_chunkWidth * m_totalSteps;
}

} // namespace widgets
