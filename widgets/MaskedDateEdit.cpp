#include "MaskedDateEdit.h"

#include <QStringList>

#include <algorithm>

namespace widgets {
namespace {

struct ParsedDate {
    MaskedDateEdit::Entry entry;
    QDate date;
};

bool isDigits(const QString& text, qsizetype minLength, qsizetype maxLength) {
    if (text.size() < minLength || text.size() > maxLength)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// text() of the line edit keeps the separators and drops the unfilled places: "1.3.2024", "..".
ParsedDate parse(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return {MaskedDateEdit::Entry::Invalid, {}};
    if (parts.join(QString()).isEmpty())
        return {MaskedDateEdit::Entry::Cleared, {}};
    if (!isDigits(parts[0], 1, 2) || !isDigits(parts[1], 1, 2) || !isDigits(parts[2], 4, 4))
        return {MaskedDateEdit::Entry::Invalid, {}};
    const QDate date(parts[2].toInt(), parts[1].toInt(), parts[0].toInt());
    if (!date.isValid())
        return {MaskedDateEdit::Entry::Invalid, {}};
    return {MaskedDateEdit::Entry::Complete, date};
}

} // namespace

MaskedDateEdit::MaskedDateEdit(QWidget* parent)
    : QLineEdit(parent) {
    setInputMask(QLatin1String(kInputMask));
}

MaskedDateEdit::Entry MaskedDateEdit::entry() const {
    return parse(text()).entry;
}

QDate MaskedDateEdit::date() const {
    return parse(text()).date;
}

void MaskedDateEdit::setDate(const QDate& date) {
    setText(date.isValid() ? date.toString(QLatin1String(kDateFormat)) : QString());
}

QString MaskedDateEdit::invalidEntryMessage() const {
    return tr("'%1' is not a valid date. Type it as dd.mm.yyyy, or clear it to leave the date "
              "not set")
        .arg(displayText());
}

} // namespace widgets
