#pragma once

#include <QString>

class QWidget;

namespace widgets {

class OneLineValidator;

// Shows why a field refused what the user typed or pasted: the field's text in red and the reason
// as its tool tip. An empty reason puts the field back to normal.
void showInputError(QWidget* field, const QString& reason);
// The same for a text that `validator` refused as too long, with the reason at once below the
// field, so that typing stops at the limit with the reason in sight.
void showTooLong(QWidget* field, const OneLineValidator& validator);

} // namespace widgets
