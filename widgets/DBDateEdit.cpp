#include "DBDateEdit.h"

#include "Clock.h"
#include "DateTime.h"
#include "Field.h"
#include "FieldLink.h"
#include "InputError.h"
#include "PopupPosition.h"

#include <QAction>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <stdexcept>

namespace widgets {
namespace {

bool opensCalendar(const QKeyEvent* event) {
    const bool altDown = event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier;
    return altDown || (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier);
}

// The arrow of a drop-down list, as the style draws it on combo boxes.
QIcon dropDownIcon(const QWidget* field) {
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QStyleOption option;
    option.initFrom(field);
    option.rect = pixmap.rect();
    field->style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, field);
    return QIcon(pixmap);
}

} // namespace

DBDateEdit::DBDateEdit(QWidget* parent)
    : BoundControl(
          parent, [this] { showValue(); }, [this] { takeInput(); })
    , m_clock(&store::Clock::system()) {
    QAction* dropDown = addAction(dropDownIcon(this), QLineEdit::TrailingPosition);
    dropDown->setToolTip(tr("Calendar"));
    connect(dropDown, &QAction::triggered, this, &DBDateEdit::showCalendar);
    connect(this, &QLineEdit::textEdited, this, &DBDateEdit::edited);
    connect(&DateEntryFormat::instance(), &DateEntryFormat::changed, this, &DBDateEdit::showValue);
    showValue();
}

DateEntry DBDateEdit::entry() const {
    return readTypedDate(text(), DateEntryFormat::instance().pattern()).entry;
}

QDate DBDateEdit::date() const {
    return readTypedDate(text(), DateEntryFormat::instance().pattern()).date;
}

QString DBDateEdit::inputError() const {
    if (entry() != DateEntry::Invalid)
        return {};
    return tr("'%1' is not a valid date").arg(displayText());
}

void DBDateEdit::showCalendar() {
    if (isReadOnly())
        return;
    if (!m_calendar) {
        m_calendar = new QCalendarWidget(this);
        m_calendar->setWindowFlags(Qt::Popup);
        connect(m_calendar, &QCalendarWidget::clicked, this, &DBDateEdit::pick);
        connect(m_calendar, &QCalendarWidget::activated, this, &DBDateEdit::pick);
    }
    m_calendar->setFirstDayOfWeek(DateEntryFormat::instance().firstDayOfWeek());
    m_calendar->setSelectedDate(entry() == DateEntry::Date ? date() : m_clock->now().date());
    const QSize size = m_calendar->sizeHint();
    m_calendar->setGeometry(QRect(popupPosition(this, rect(), size), size));
    m_calendar->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void DBDateEdit::keyPressEvent(QKeyEvent* event) {
    if (!opensCalendar(event)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    showCalendar();
    event->accept();
}

void DBDateEdit::focusInEvent(QFocusEvent* event) {
    if (entry() == DateEntry::Empty)
        showText({});
    QLineEdit::focusInEvent(event);
}

void DBDateEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason)
        return;
    if (entry() == DateEntry::Empty)
        showText({});
    // A half-typed date counts as wrong only once the user has moved on.
    m_left = true;
    showInputState();
}

// The mask's blanks show only while the field has the focus or holds something typed, so that
// an unset date looks empty.
void DBDateEdit::showText(const QString& shown) {
    const bool masked = hasFocus() || !shown.isEmpty();
    setInputMask(masked ? DateEntryFormat::instance().inputMask() : QString());
    setText(shown);
    setCursorPosition(0); // typing into an empty masked field starts at its first place
}

void DBDateEdit::showValue() {
    const store::Field* field = shownField();
    const double value = field ? field->AsDateTime() : 0;
    const QDate shown = store::datetime::dateIfSet(value);
    showText(shown.toString(DateEntryFormat::instance().pattern()));
    m_left = false;
    showInputState();
}

void DBDateEdit::takeInput() {
    switch (entry()) {
    case DateEntry::Empty:
        link()->write([](store::Field& field) { field.Clear(); });
        return;
    case DateEntry::Date: {
        const double value = store::datetime::fromDate(date());
        link()->write([value](store::Field& field) { field.setAsDateTime(value); });
        return;
    }
    case DateEntry::Invalid:
        throw std::runtime_error(inputError().toStdString());
    }
}

void DBDateEdit::edited() {
    link()->markEdited();
    showInputState();
    if (entry() != DateEntry::Invalid)
        link()->commitReporting();
}

void DBDateEdit::pick(const QDate& date) {
    m_calendar->hide();
    setFocus(Qt::PopupFocusReason);
    setText(date.toString(DateEntryFormat::instance().pattern()));
    edited();
}

void DBDateEdit::showInputState() {
    const QString error = inputError();
    const bool finishedTyping = m_left || hasAcceptableInput();
    const bool flagged = !error.isEmpty() && finishedTyping;
    showInputError(this, flagged ? error : QString());
}

} // namespace widgets
