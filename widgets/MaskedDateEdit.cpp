#include "MaskedDateEdit.h"

#include "FormatSettings.h"

namespace widgets {

MaskedDateEdit::MaskedDateEdit(QWidget* parent)
    : QLineEdit(parent) {
    setInputMask(QLatin1String(kInputMask));
}

DateEntry MaskedDateEdit::entry() const {
    return readTypedDate(text(), QLatin1String(kTypedFormat)).entry;
}

QDate MaskedDateEdit::date() const {
    return readTypedDate(text(), QLatin1String(kTypedFormat)).date;
}

void MaskedDateEdit::setDate(const QDate& date) {
    setText(date.isValid() ? date.toString(QLatin1String(store::kDayMonthYear)) : QString());
}

QString MaskedDateEdit::invalidEntryMessage() const {
    return tr("'%1' is not a valid date. Type it as dd.mm.yyyy, or clear it to leave the date "
              "not set")
        .arg(displayText());
}

} // namespace widgets
