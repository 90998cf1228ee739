#include "ClockLabel.h"

#include "Clock.h"

#include <QDateTime>
#include <QEvent>

namespace widgets {
namespace {

// The first character of a pattern that is neither a field letter nor a blank nor a quote.
QChar separatorOf(const QString& pattern, QChar fallback) {
    for (const QChar c : pattern)
        if (!c.isLetter() && !c.isSpace() && c != QLatin1Char('\''))
            return c;
    return fallback;
}

QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

ClockLabel::ClockLabel(QWidget* parent)
    : QLabel(parent)
    , m_clock(&store::Clock::system()) {
    setAlignment(Qt::AlignCenter);
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ClockLabel::tick);
    tick();
}

void ClockLabel::setClock(const store::Clock* clock) {
    m_clock = clock;
    tick();
}

QChar ClockLabel::dateSeparator(const QLocale& locale) {
    return separatorOf(locale.dateFormat(QLocale::ShortFormat), QLatin1Char('/'));
}

QChar ClockLabel::timeSeparator(const QLocale& locale) {
    return separatorOf(locale.timeFormat(QLocale::ShortFormat), QLatin1Char(':'));
}

QString ClockLabel::clockText(const QDateTime& time, const QLocale& locale) {
    const QDate date = time.date();
    const QTime clock = time.time();
    const QChar dateSep = dateSeparator(locale);
    const QChar timeSep = timeSeparator(locale);
    QString month = locale.monthName(date.month(), QLocale::ShortFormat);
    // Short month names that end with the separator already ("Dez.") do not get a second one.
    if (!month.endsWith(dateSep))
        month += dateSep;
    return QLatin1Char(' ') + locale.dayName(date.dayOfWeek(), QLocale::LongFormat) +
           QLatin1Char(' ') + twoDigits(date.day()) + dateSep + month +
           QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0')) + QStringLiteral("   ") +
           twoDigits(clock.hour()) + timeSep + twoDigits(clock.minute()) + timeSep +
           twoDigits(clock.second()) + QLatin1Char(' ');
}

void ClockLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::LocaleChange)
        tick();
}

void ClockLabel::tick() {
    const QDateTime now = m_clock->now();
    setText(clockText(now, locale()));
    // Wake just after the next full second, so the seconds change on time.
    m_timer.start(1000 - now.time().msec());
}

} // namespace widgets
