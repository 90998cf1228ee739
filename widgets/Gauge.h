#pragma once

#include <QWidget>

namespace widgets {

// A horizontal progress gauge: a bar in the inactive caption colour (the palette's inactive
// highlight) on white, a single border and the whole percentage done in its middle. The minimum
// is 0, and the position always lies within [0, maximum].
//
// Callers may advance it from code that does not return to the event loop (a scan over many
// rows), so a change of the shown percentage repaints at once; a change that leaves the shown
// percentage as it was draws nothing.
class Gauge : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(int position READ position WRITE setPosition)

public:
    explicit Gauge(QWidget* parent = nullptr);

    int minimum() const { return 0; }
    int maximum() const { return m_maximum; }
    int position() const { return m_position; }
    // Lowering the maximum below the position lowers the position with it.
    void setMaximum(int maximum);
    // A value beyond the range is taken as the nearest end of it.
    void setPosition(int position);

    // Whole percent, the fraction dropped; 0 while the maximum is 0.
    int percentDone() const;
    QString text() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void changeRange(int maximum, int position);

    int m_maximum = 100;
    int m_position = 0;
};

} // namespace widgets
