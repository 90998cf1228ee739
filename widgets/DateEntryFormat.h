#pragma once

#include <QDate>
#include <QObject>
#include <QString>

namespace widgets {

// What a date control's text holds.
enum class DateEntry {
    Empty,   // nothing typed: the date is not set
    Date,    // a real calendar date
    Invalid, // half-typed, or no calendar date (31.02.2024)
};

struct TypedDate {
    DateEntry entry;
    QDate date; // null unless entry is Date
};

// The text of a date control read with a Qt date pattern; a text of separators and blanks alone
// is Empty.
TypedDate readTypedDate(const QString& text, const QString& pattern);

// How dates are typed into the program's date controls, shared by all of them. It follows the
// program's short date format with day and month widened to two digits, so that an input mask
// fits; it is computed when first needed and again by recompute(), which tells every date
// control to apply it.
class DateEntryFormat : public QObject {
    Q_OBJECT

public:
    static DateEntryFormat& instance();

    QString pattern() const { return m_pattern; }     // a Qt date pattern
    QString inputMask() const { return m_inputMask; } // empty when the pattern has no fixed width
    Qt::DayOfWeek firstDayOfWeek() const { return m_firstDayOfWeek; }

    void recompute();

    // The entry pattern and input mask for a display pattern ("d.M.yy" gives "dd.MM.yy" and
    // "99.99.99;_"); patterns with names of days or months are typed as they stand, unmasked.
    static QString entryPatternOf(const QString& displayPattern);
    static QString inputMaskOf(const QString& entryPattern);

signals:
    void changed();

private:
    DateEntryFormat();

    QString m_pattern;
    QString m_inputMask;
    Qt::DayOfWeek m_firstDayOfWeek = Qt::Monday;
};

} // namespace widgets
