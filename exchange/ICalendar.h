#pragma once

#include "ContactRecord.h"
#include "ContactTable.h"
#include "VdirWriter.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <functional>

namespace exchange {

class ContactUids;

// An iCalendar file (written by libical) for calendar programs: each birthday as a yearly
// all-day event (29 February as the last day of February, so that common years have it on the
// 28th, as the event scan alerts it), each dated event once, and each loan with a due date as a
// to-do due that day. Times are floating local times, as the file keeps them.
QByteArray calendarFile(const QList<ContactRecord>& contacts, const QList<LoanRecord>& loans,
                        const ContactUids& uids, const QDateTime& stamp);
// Its pieces, for a calendar written as the file is read: the head, each contact's birthday and
// events, each loan's to-do (nothing for one without a due date), the end.
QByteArray calendarHead();
QByteArray calendarEnd();
QByteArray contactComponents(const ContactRecord& contact, const QDateTime& stamp);
QByteArray loanComponent(const LoanRecord& loan, const QString& borrower, const ContactUids& uids,
                         const QDateTime& stamp);

// The same items, each as a calendar file of its own with its UID: the layout of a calendar
// vdir.
using CalendarItemHandler = std::function<void(const QString& uid, const QByteArray& file)>;
void forEachCalendarItem(const QList<ContactRecord>& contacts, const QList<LoanRecord>& loans,
                         const ContactUids& uids, const QDateTime& stamp,
                         const CalendarItemHandler& visit);

// One .ics per item in folder (made 0700 when missing). An item whose file holds it apart from
// its DTSTAMP is not written again, so a re-export of unchanged data changes no byte; the
// items of earlier exports that are gone are removed, and no other file.
VdirWriteReport writeCalendarFolder(const QString& folder, const QList<ContactRecord>& contacts,
                                    const QList<LoanRecord>& loans, const ContactUids& uids,
                                    const QDateTime& stamp);

} // namespace exchange
