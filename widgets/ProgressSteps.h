#pragma once

#include <QPointer>
#include <QProgressBar>

namespace widgets {

// Drives a progress bar one step at a time from code that does not return to the event loop, and
// repaints it at once whenever the painted bar or percentage changes. QProgressBar's own check of
// that costs microseconds per step; this one is the same rule with the style's measures taken
// once, so the bar is set (and repainted) exactly at the steps where QProgressBar would repaint.
class ProgressSteps {
public:
    explicit ProgressSteps(QProgressBar* bar);

    // Range 0..steps, position 0. No steps shows an empty bar rather than a busy indicator.
    void start(int steps);
    void step();
    // Puts the position into the bar now (before anything else may paint it).
    void flush();

    int position() const { return m_position; }

private:
    bool paintedPictureChanges() const;

    QPointer<QProgressBar> m_bar;
    int m_position = 0;
    qint64 m_totalSteps = 0;
    qint64 m_percentStep = 0; // the least change that shows another percentage, 0: no text
    qint64 m_grooveLength = 0;
    qint64 m_chunkWidth = 0;
};

} // namespace widgets
