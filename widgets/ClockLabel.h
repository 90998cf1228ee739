#pragma once

#include <QLabel>
#include <QLocale>
#include <QTimer>

class QDateTime;

namespace store {
class Clock;
}

namespace widgets {

// The status bar's live date and time (LMDInformationLabel1), redrawn every second; the timer's
// ticks come through the event loop, so the clock also runs while a modal box is open. It speaks
// the widget's locale, which is the system's unless one is set.
class ClockLabel : public QLabel {
    Q_OBJECT

public:
    explicit ClockLabel(QWidget* parent = nullptr);

    // The main window's "now": its other windows read it here.
    const store::Clock* clock() const { return m_clock; }
    void setClock(const store::Clock* clock);

    // " dddd dd/mmm/yyyyy   hh:mm:ss ": the weekday's full name and the month's short name in the
    // locale's language, the locale's date and time separators, a four-digit year, 24 hours.
    static QString clockText(const QDateTime& time, const QLocale& locale = QLocale::system());
    static QChar dateSeparator(const QLocale& locale);
    static QChar timeSeparator(const QLocale& locale);

protected:
    void changeEvent(QEvent* event) override;

private:
    void tick();

    const store::Clock* m_clock;
    QTimer m_timer;
};

} // namespace widgets
