#pragma once

#include "ContactRecord.h"

#include <QList>
#include <QStringList>

namespace exchange {

// The meaning of each column of a contacts CSV, read from its header row: our own export's
// names (the columns of danni and uid) and the common ones of address-book exports (First
// Name, Given Name, Middle Name, Last Name, Family Name, Birthday, Address, Phone, Mobile
// Phone, Notes, ...). A column without a meaning is kept as labelled lines in `other`.
class CsvColumns {
public:
    explicit CsvColumns(const QStringList& header);

    ContactRecord contact(const QStringList& fields) const;
    // Our own loans export is no contacts list.
    bool isLoansList() const { return m_loansList; }

private:
    enum class Role {
        Keep,
        Uid,
        Text, // a text of the contact, taken as it stands
        FullName,
        Rd,
        Other,
        Adres,
        Phone,
        Timer,
        EventText,
    };
    struct Column {
        Role role = Role::Keep;
        QString ContactRecord::*text = nullptr; // the text of a Text column
        int slot = 0;                           // the event of a Timer or EventText column
        QString label;
    };

    // The meaning of a header name, normalised: Keep for a name without one.
    static Column meaning(const QString& key);

    QList<Column> m_columns;
    bool m_loansList = false;
};

// Our contacts CSV: the header and one row per contact, dates as 1985-04-12 or
// 1985-04-12T10:15:00, a birthday without a year as --04-12.
QStringList contactsCsvHeader();
QStringList contactsCsvRow(const ContactRecord& record);
// A date as a CSV cell: empty when it is not set (day 0).
QString csvDateField(double days);

} // namespace exchange
