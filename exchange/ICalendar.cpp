#include "ICalendar.h"

#include "ContactUid.h"
#include "DateText.h"

#include "DateTime.h"

#include <QHash>

#include <libical/ical.h>

#include <functional>
#include <memory>

namespace exchange {

namespace {

// A birthday without a year starts its series in a leap year, so that 29 February exists.
constexpr int kYearlessSeriesStart = 2000;

struct ComponentDeleter {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentDeleter>;

icaltimetype dateOf(const QDate& date) {
    icaltimetype time = icaltime_null_date();
    time.year = date.year();
    time.month = date.month();
    time.day = date.day();
    return time;
}

// The value's date, with its time of day when it has one.
icaltimetype timeOf(double value) {
    icaltimetype time = dateOf(store::datetime::calendarDate(value));
    if (!store::datetime::hasTimeOfDay(value))
        return time;
    const QTime clock = store::datetime::timeOfDay(value);
    time.is_date = 0;
    time.hour = clock.hour();
    time.minute = clock.minute();
    time.second = clock.second();
    return time;
}

icaltimetype utcOf(const QDateTime& stamp) {
    const QDateTime utc = stamp.toUTC();
    icaltimetype time = dateOf(utc.date());
    time.is_date = 0;
    time.hour = utc.time().hour();
    time.minute = utc.time().minute();
    time.second = utc.time().second();
    time.zone = icaltimezone_get_utc_timezone();
    return time;
}

// Each component is written and freed on its own: one tree of 100,000 components costs libical
// more in allocations than the writing itself.
QByteArray serialized(const Component& component) {
    char* text = icalcomponent_as_ical_string_r(component.get());
    const QByteArray bytes(text);
    icalmemory_free_buffer(text);
    return bytes;
}

QByteArray utf8(const QString& text) {
    return text.toUtf8();
}

icalcomponent* newComponent(icalcomponent_kind kind, const QString& uid, const QString& summary,
                            const icaltimetype& stamp) {
    icalcomponent* component = icalcomponent_new(kind);
    icalcomponent_add_property(component, icalproperty_new_uid(utf8(uid).constData()));
    icalcomponent_add_property(component, icalproperty_new_dtstamp(stamp));
    icalcomponent_add_property(component, icalproperty_new_summary(utf8(summary).constData()));
    return component;
}

// Takes each component as it is made, with its UID.
using ComponentSink = std::function<void(const QString& uid, const Component& component)>;

void addBirthday(const ComponentSink& out, const ContactRecord& contact,
                 const icaltimetype& stamp) {
    if (contact.rd == 0)
        return;
    QDate birth = store::datetime::calendarDate(contact.rd);
    if (datetext::isYearless(contact.rd))
        birth = QDate(kYearlessSeriesStart, birth.month(), birth.day());
    const QString uid = contact.uid + QStringLiteral("-birthday");
    const Component event(
        newComponent(ICAL_VEVENT_COMPONENT, uid,
                     QStringLiteral("Birthday: ") + nameOrNone(contact.displayName()), stamp));
    icalcomponent_add_property(event.get(), icalproperty_new_dtstart(dateOf(birth)));
    const bool leapDay = birth.month() == 2 && birth.day() == 29;
    const char* rule = leapDay ? "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1" : "FREQ=YEARLY";
    icalcomponent_add_property(event.get(),
                               icalproperty_new_rrule(icalrecurrencetype_from_string(rule)));
    icalcomponent_add_property(event.get(), icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
    out(uid, event);
}

void addEvents(const ComponentSink& out, const ContactRecord& contact, const icaltimetype& stamp) {
    for (int i = 0; i < kEventCount; ++i) {
        if (contact.timers[i] == 0)
            continue;
        const QString summary =
            QStringLiteral("%1 (%2)").arg(contact.texts[i], nameOrNone(contact.displayName()));
        const QString uid = contact.uid + QStringLiteral("-event%1").arg(i + 1);
        const Component event(newComponent(ICAL_VEVENT_COMPONENT, uid, summary, stamp));
        icalcomponent_add_property(event.get(),
                                   icalproperty_new_dtstart(timeOf(contact.timers[i])));
        out(uid, event);
    }
}

void addLoan(const ComponentSink& out, const LoanRecord& loan, const QString& borrower,
             const ContactUids& uids, const icaltimetype& stamp) {
    if (loan.dueBack == 0)
        return;
    const QString summary =
        QStringLiteral("Due back: %1, lent to %2").arg(loan.what, nameOrNone(borrower));
    const QString uid = uids.derivedForLoan(loan.id);
    const Component todo(newComponent(ICAL_VTODO_COMPONENT, uid, summary, stamp));
    if (loan.lent != 0) {
        icalcomponent_add_property(
            todo.get(), icalproperty_new_dtstart(dateOf(store::datetime::calendarDate(loan.lent))));
    }
    icalcomponent_add_property(
        todo.get(), icalproperty_new_due(dateOf(store::datetime::calendarDate(loan.dueBack))));
    icalcomponent_add_property(todo.get(), icalproperty_new_status(ICAL_STATUS_NEEDSACTION));
    out(uid, todo);
}

// The DTSTAMP says when the item was written, not what it holds.
QByteArray withoutStamp(const QByteArray& file) {
    const qsizetype start = file.indexOf("\r\nDTSTAMP:");
    if (start < 0)
        return file;
    const qsizetype end = file.indexOf("\r\n", start + 2);
    return file.left(start) + file.mid(end);
}

// The calendar's head (BEGIN, VERSION, PRODID) and its END line.
std::pair<QByteArray, QByteArray> calendarFrame() {
    Component calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(),
                               icalproperty_new_prodid("-//Address book//contactdb//EN"));
    const QByteArray frame = serialized(calendar);
    const QByteArray end("END:VCALENDAR\r\n");
    return {frame.left(frame.size() - end.size()), end};
}

void addAll(const ComponentSink& out, const QList<ContactRecord>& contacts,
            const QList<LoanRecord>& loans, const ContactUids& uids, const icaltimetype& stamp) {
    for (const ContactRecord& contact : contacts) {
        addBirthday(out, contact, stamp);
        addEvents(out, contact, stamp);
    }
    const QHash<qint64, QString> names = contactNames(contacts);
    for (const LoanRecord& loan : loans)
        addLoan(out, loan, names.value(loan.clientId), uids, stamp);
}

// Each component as a calendar file of its own, added to writer under its UID. Its DTSTAMP
// apart, a file that holds the same component is left as it is.
ComponentSink folderSink(VdirWriter& writer) {
    return [&writer, frame = calendarFrame()](const QString& uid, const Component& component) {
        const QByteArray file = frame.first + serialized(component) + frame.second;
        writer.add({uid,
                    vdirFileName(uid, QStringLiteral("item"), QStringLiteral(".ics")),
                    file,
                    contentHash(withoutStamp(file)),
                    {}});
    };
}

} // namespace

QByteArray calendarFile(const QList<ContactRecord>& contacts, const QList<LoanRecord>& loans,
                        const ContactUids& uids, const QDateTime& stamp) {
    const auto [head, end] = calendarFrame();
    QByteArray file = head;
    file.reserve(contacts.size() * 600);
    addAll(
        [&file](const QString&, const Component& component) { file.append(serialized(component)); },
        contacts, loans, uids, utcOf(stamp));
    return file + end;
}

void addCalendarItems(VdirWriter& writer, const ContactRecord& contact, const QDateTime& stamp) {
    const ComponentSink add = folderSink(writer);
    const icaltimetype now = utcOf(stamp);
    addBirthday(add, contact, now);
    addEvents(add, contact, now);
}

void addCalendarItems(VdirWriter& writer, const LoanRecord& loan, const QString& borrower,
                      const ContactUids& uids, const QDateTime& stamp) {
    addLoan(folderSink(writer), loan, borrower, uids, utcOf(stamp));
}

QByteArray calendarHead() {
    return calendarFrame().first;
}

QByteArray calendarEnd() {
    return calendarFrame().second;
}

QByteArray contactComponents(const ContactRecord& contact, const QDateTime& stamp) {
    QByteArray components;
    const ComponentSink append = [&components](const QString&, const Component& component) {
        components.append(serialized(component));
    };
    const icaltimetype now = utcOf(stamp);
    addBirthday(append, contact, now);
    addEvents(append, contact, now);
    return components;
}

QByteArray loanComponent(const LoanRecord& loan, const QString& borrower, const ContactUids& uids,
                         const QDateTime& stamp) {
    QByteArray component;
    addLoan(
        [&component](const QString&, const Component& todo) { component.append(serialized(todo)); },
        loan, borrower, uids, utcOf(stamp));
    return component;
}

} // namespace exchange
