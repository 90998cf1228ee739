#include "InputError.h"

#include <QPalette>
#include <QWidget>

namespace widgets {

void showInputError(QWidget* field, const QString& reason) {
    field->setToolTip(reason);
    QPalette colours;
    if (!reason.isEmpty())
        colours.setColor(QPalette::Text, Qt::red);
    field->setPalette(colours);
}

} // namespace widgets
