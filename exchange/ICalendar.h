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

// The items of one contact (its birthday and dated events) or of one loan (its to-do), each as a
// calendar file of its own, added to writer under its UID: the layout of a calendar vdir. An
// item whose file holds it apart from its DTSTAMP is not written again, so a re-export of
// unchanged data changes no byte.
void addCalendarItems(VdirWriter& writer, const ContactRecord& contact, const QDateTime& stamp);
void addCalendarItems(VdirWriter& writer, const LoanRecord& loan, const QString& borrower,
                      const ContactUids& uids, const QDateTime& stamp);

} // namespace exchange
