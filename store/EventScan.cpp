#include "EventScan.h"

#include "Clock.h"
#include "DataSet.h"
#include "DateTime.h"
#include "NarrowText.h"
#include "Schema.h"

#include <array>
#include <vector>

namespace store {

namespace alerttext {

QString birthdayInTwoDays(const QString& fullName) {
    return fullName + QStringLiteral(" - Birth Day after 2 days !");
}

QString birthdayTomorrow(const QString& fullName) {
    return fullName + QStringLiteral(" - Birth Day tomorrow !");
}

QString birthdayToday(const QString& fullName) {
    return fullName + QStringLiteral(" has a Birth Day.Send him/her greetings!");
}

QString eventInTwoDays(const QString& eventText) {
    return QStringLiteral("Event    ** ") + eventText + QStringLiteral(" **    - after 2 days !");
}

QString eventTomorrow(const QString& eventText) {
    return QStringLiteral("Event    ** ") + eventText + QStringLiteral(" **    - Tomorrow !");
}

QString eventToday(const QString& eventText) {
    return QStringLiteral("Event    ** ") + eventText + QStringLiteral(" **    - is Today !");
}

} // namespace alerttext

namespace {

// One calendar conversion for both parts, as the scan makes one for every contact.
int dayMonthKey(const QDate& date) {
    int month = 0;
    int day = 0;
    date.getDate(nullptr, &month, &day);
    return month * 100 + day;
}

constexpr int kLeapDayKey = 229; // 29 February

// In a common year the birthdays of 29 February are kept on 28 February.
bool keepsLeapDayBirthdays(const QDate& date) {
    return date.month() == 2 && date.day() == 28 && !QDate::isLeapYear(date.year());
}

// The local calendar date of "now", read from the clock at every call. The date derived from a
// reading is kept while later readings stay inside that local day, where it is provably the same.
class Today {
public:
    explicit Today(const Clock& clock)
        : m_clock(clock) {}

    // Julian day of now plus `days` (0, 1 or 2): adding whole days to the date-time value of now
    // moves its calendar date by exactly that many days.
    qint64 julianDayIn(int days) { return refreshed().julianDay + days; }
    // Whether a birthday of that day and month falls on now plus `days`.
    bool isBirthdayIn(int days, int birthdayKey) {
        const Day& day = refreshed();
        return birthdayKey == day.dayMonth[size_t(days)] ||
               (birthdayKey == kLeapDayKey && day.keepsLeapDay[size_t(days)]);
    }

private:
    struct Day {
        qint64 start = 0;
        qint64 end = 0; // [start, end): the local day in milliseconds since the epoch
        qint64 julianDay = 0;
        std::array<int, 3> dayMonth{};
        std::array<bool, 3> keepsLeapDay{};
    };

    const Day& refreshed() {
        const qint64 now = m_clock.currentMSecsSinceEpochIn(m_day.start, m_day.end);
        if (now < m_day.start || now >= m_day.end)
            m_day = dayOf(now);
        return m_day;
    }

    static Day dayOf(qint64 msecs) {
        const QDate date = QDateTime::fromMSecsSinceEpoch(msecs).date();
        Day day;
        day.julianDay = date.toJulianDay();
        for (int i = 0; i < 3; ++i) {
            day.dayMonth[size_t(i)] = dayMonthKey(date.addDays(i));
            day.keepsLeapDay[size_t(i)] = keepsLeapDayBirthdays(date.addDays(i));
        }
        day.start = date.startOfDay().toMSecsSinceEpoch();
        day.end = date.addDays(1).startOfDay().toMSecsSinceEpoch();
        if (day.start > msecs || day.end <= msecs) // no usable bounds: keep only this reading
            day.start = day.end = msecs;
        return day;
    }

    const Clock& m_clock;
    Day m_day;
};

// The calendar date of a field's value, read afresh at every comparison; the last conversion is
// remembered so that reading an unchanged value costs no calendar work.
class DateReader {
public:
    explicit DateReader(const Field* field)
        : m_field(field) {}

    bool julianDay(qint64* julianDay) {
        convert(m_field->AsDateTime());
        *julianDay = m_julianDay;
        return m_valid;
    }

    bool dayMonth(int* key) {
        convert(m_field->AsDateTime());
        if (m_valid && m_dayMonth < 0)
            m_dayMonth = dayMonthKey(QDate::fromJulianDay(m_julianDay));
        *key = m_dayMonth;
        return m_valid;
    }

private:
    void convert(double value) {
        if (m_converted && value == m_value)
            return;
        m_converted = true;
        m_value = value;
        qint64 days = 0;
        m_valid = datetime::wholeDays(value, &days);
        m_julianDay = days + datetime::kJulianDayOfDayZero;
        m_dayMonth = -1;
    }

    const Field* m_field;
    bool m_converted = false;
    double m_value = 0;
    bool m_valid = false;
    qint64 m_julianDay = 0;
    int m_dayMonth = -1;
};

using TextFor = QString (*)(const QString&);
constexpr std::array<TextFor, 3> kBirthdayTexts = {
    alerttext::birthdayInTwoDays, alerttext::birthdayTomorrow, alerttext::birthdayToday};
constexpr std::array<TextFor, 3> kEventTexts = {alerttext::eventInTwoDays, alerttext::eventTomorrow,
                                                alerttext::eventToday};

struct EventFields {
    DateReader date;
    const Field* text;
};

class Scan {
public:
    Scan(DataSet& contacts, const Clock& clock, const AlertSink& alert)
        : m_today(clock)
        , m_alert(alert)
        , m_birthDate(contacts.FieldByName(QStringLiteral("rd")))
        , m_birthday(contacts.FieldByName(QStringLiteral("rd")))
        , m_fullName(contacts.FieldByName(QStringLiteral("fullnames"))) {
        for (int i = 1; i <= schema::kEventCount; ++i) {
            m_events.push_back({DateReader(contacts.FieldByName(QStringLiteral("timer%1").arg(i))),
                                contacts.FieldByName(QStringLiteral("ts%1").arg(i))});
        }
    }

    void testContact() {
        if (m_birthDate->AsDateTime() != 0)
            testBirthday();
        for (EventFields& event : m_events)
            testEvent(event);
    }

private:
    void testBirthday() {
        for (int days = 2; days >= 0; --days) {
            int key = 0;
            if (m_birthday.dayMonth(&key) && m_today.isBirthdayIn(days, key))
                m_alert(kBirthdayTexts[size_t(2 - days)](m_fullName->AsString()));
        }
    }

    // An unset date reads as day 0, which lies before any current date: its other tests need
    // neither a reading of the clock, the scan's largest cost after the file itself, nor of the
    // date, which nothing can change before them.
    void testEvent(EventFields& event) {
        for (int days = 2; days >= 0; --days) {
            qint64 julianDay = 0;
            if (!event.date.julianDay(&julianDay))
                continue;
            if (julianDay == datetime::kJulianDayOfDayZero)
                return;
            if (julianDay == m_today.julianDayIn(days))
                m_alert(NarrowText::narrowed(
                    kEventTexts[size_t(2 - days)](event.text->AsWideString())));
        }
    }

    Today m_today;
    const AlertSink& m_alert;
    const Field* m_birthDate;
    DateReader m_birthday;
    const Field* m_fullName;
    std::vector<EventFields> m_events;
};

} // namespace

void runEventScan(DataSet& contacts, const ScanHooks& hooks, const Clock& clock,
                  const AlertSink& alert) {
    if (hooks.start)
        hooks.start(contacts.RecordCount());
    contacts.First();
    if (contacts.Eof()) {
        if (hooks.finish)
            hooks.finish();
        return;
    }
    Scan scan(contacts, clock, alert);
    while (!contacts.Eof()) {
        scan.testContact();
        if (hooks.step)
            hooks.step();
        contacts.Next();
    }
    if (hooks.finish)
        hooks.finish();
}

} // namespace store
