#pragma once

#include "DateEntryFormat.h"

#include <QDate>
#include <QLineEdit>

namespace widgets {

// A date typed through the mask "99.99.0000": day and month of one or two digits, a four-digit
// year, "." between them and "_" in unfilled places. The separators are part of the text.
class MaskedDateEdit : public QLineEdit {
    Q_OBJECT

public:
    // Every place is optional for the mask itself ("0" in Qt's letters): the year's four digits
    // are required by entry() instead, because a line edit whose mask is unfilled silently
    // swallows Enter and loses a cleared date when it is left.
    static constexpr char kInputMask[] = "00.00.0000;_";
    // What the mask leaves in text(): its unfilled places are dropped ("1.3.2024").
    static constexpr char kTypedFormat[] = "d.M.yyyy";

    explicit MaskedDateEdit(QWidget* parent = nullptr);

    DateEntry entry() const;
    QDate date() const;              // null unless entry() is Date
    void setDate(const QDate& date); // a null date clears the text

    // What to tell the user about an Invalid entry.
    QString invalidEntryMessage() const;
};

} // namespace widgets
