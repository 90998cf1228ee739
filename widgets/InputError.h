#pragma once

#include <QString>

class QWidget;

namespace widgets {

// Shows why a field refused what the user typed or pasted: the field's text in red and the reason
// as its tool tip. An empty reason puts the field back to normal.
void showInputError(QWidget* field, const QString& reason);

} // namespace widgets
