#pragma once

#include "BoundControl.h"
#include "DateEntryFormat.h"

#include <QDate>
#include <QLineEdit>

class QCalendarWidget;

namespace store {
class Clock;
}

namespace widgets {

// A date field bound to a date-time field of a data source's current row. Dates are typed in the
// program's date entry pattern (DateEntryFormat) or picked from a drop-down calendar (the button,
// Alt+Down or F4). An empty field means "not set". A complete, real date is written into the row
// as it is typed; anything else never reaches the row: the field keeps the text, shows it in red
// with the reason as its tool tip, and refuses to be committed until it is corrected or cleared.
class DBDateEdit : public BoundControl<QLineEdit> {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)

public:
    explicit DBDateEdit(QWidget* parent = nullptr);

    DateEntry entry() const;
    QDate date() const;         // null unless entry() is Date
    QString inputError() const; // why the typed text is not a date; empty when it is fine

    // Where an unset date's calendar opens: today by this clock (the system's unless set).
    void setClock(const store::Clock* clock) { m_clock = clock; }
    void showCalendar();
    QCalendarWidget* calendar() const { return m_calendar; } // nullptr until first shown

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showValue();
    void showText(const QString& shown);
    void takeInput();
    void edited();
    void pick(const QDate& date);
    void showInputState();

    const store::Clock* m_clock;
    QCalendarWidget* m_calendar = nullptr;
    bool m_left = false; // the user left the field since it last showed the row's value
};

} // namespace widgets
