#include "InputError.h"

#include "OneLineValidator.h"

#include <QPalette>
#include <QToolTip>
#include <QWidget>

namespace widgets {

void showInputError(QWidget* field, const QString& reason) {
    field->setToolTip(reason);
    QPalette colours;
    if (!reason.isEmpty())
        colours.setColor(QPalette::Text, Qt::red);
    field->setPalette(colours);
}

void showTooLong(QWidget* field, const OneLineValidator& validator) {
    const QString reason = QStringLiteral("%1 characters do not fit: this field takes at most %2")
                               .arg(validator.refusedLength())
                               .arg(validator.limit());
    showInputError(field, reason);
    QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), reason, field);
}

} // namespace widgets
