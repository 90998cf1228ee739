#pragma once

#include "ContactRecord.h"
#include "Csv.h"
#include "DateText.h"

#include <QList>
#include <QStringList>

namespace exchange {

// The meaning of each column of a contacts CSV, read from its header row: our own export's
// names (the columns of danni and uid) and the common ones of address-book exports (First
// Name, Given Name, Middle Name, Last Name, Family Name, Birthday, Address, Phone, Mobile
// Phone, Notes, ...), Outlook's and Thunderbird's home address in parts, Thunderbird's Birth
// Year, Month and Day. A column without a meaning is kept as labelled lines in `other`.
class CsvColumns {
public:
    // rows begin with the header row; the dates of the others tell whether the file writes
    // slash dates day or month first (day first unless only month first reads them).
    explicit CsvColumns(const QList<CsvRow>& rows);
    // The same from the header row alone, then the other rows one by one as a file is read.
    explicit CsvColumns(const QStringList& header);
    void learnDates(const QStringList& fields);

    ContactRecord contact(const QStringList& fields) const;
    // Our own loans export is no contacts list.
    bool isLoansList() const { return m_loansList; }
    // A first row that names no column this program knows is data, not a header.
    bool namesKnownColumns() const;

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
        AddressPart, // slot: its index in ADR's order
        BirthPart,   // slot: 0 year, 1 month, 2 day
    };
    struct Column {
        Role role = Role::Keep;
        QString ContactRecord::*text = nullptr; // the text of a Text column
        int slot = 0; // the event of a Timer or EventText column, the part of the others
        QString label;
    };

    // The meaning of a header name, normalised: Keep for a name without one.
    static Column meaning(const QString& key);
    std::optional<double> parsedDate(const QString& value) const;

    QList<Column> m_columns;
    bool m_loansList = false;
    // A date that reads only day first decides; else one that reads only month first does.
    datetext::SlashOrder m_slashOrder = datetext::SlashOrder::DayFirst;
    bool m_dayFirstSeen = false;
};

// Our contacts CSV: the header and one row per contact, dates as 1985-04-12 or
// 1985-04-12T10:15:00, a birthday without a year as --04-12.
QStringList contactsCsvHeader();
QStringList contactsCsvRow(const ContactRecord& record);
// A date as a CSV cell: empty when it is not set (day 0).
QString csvDateField(double days);

} // namespace exchange
