#include "DBText.h"

#include "Field.h"

#include <QResizeEvent>

namespace widgets {

DBText::DBText(QWidget* parent)
    : BoundControl(parent, [this] { showValue(); }) {
    // Names come from the database: "<b>" in one is text, never markup.
    setTextFormat(Qt::PlainText);
}

void DBText::showValue() {
    const store::Field* field = link()->activeField();
    m_wholeText = field ? field->displayText() : QString();
    showElided();
}

void DBText::resizeEvent(QResizeEvent* event) {
    BoundControl::resizeEvent(event);
    showElided();
}

void DBText::showElided() {
    const QString shown =
        fontMetrics().elidedText(m_wholeText, Qt::ElideRight, contentsRect().width());
    setText(shown);
    setToolTip(shown == m_wholeText ? QString() : m_wholeText);
}

} // namespace widgets
