#pragma once

#include "ContactRecord.h"
#include "ContactTable.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

namespace exchange {

class ContactUids;

// An iCalendar file (written by libical) for calendar programs: each birthday as a yearly
// all-day event (29 February as the last day of February, so that common years have it on the
// 28th, as the event scan alerts it), each dated event once, and each loan with a due date as a
// to-do due that day. Times are floating local times, as the file keeps them.
QByteArray calendarFile(const QList<ContactRecord>& contacts, const QList<LoanRecord>& loans,
                        const ContactUids& uids, const QDateTime& stamp);

} // namespace exchange
