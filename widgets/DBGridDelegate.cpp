#include "DBGridDelegate.h"

#include "DBGridModel.h"
#include "DBTableView.h"
#include "InputError.h"
#include "OneLineValidator.h"
#include "RefusedEntry.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>

namespace widgets {

DBGridDelegate::DBGridDelegate(QAbstractItemView* view)
    : QStyledItemDelegate(view)
    , m_refused(new RefusedEntry(view, this)) {
}

QWidget* DBGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    auto* text = qobject_cast<QLineEdit*>(editor);
    if (!text)
        return editor;
    // Typing stops at the field's size, with the reason, as in the editor's fields.
    auto* validator = new OneLineValidator(text);
    const auto* model = qobject_cast<const DBGridModel*>(index.model());
    validator->setLimitFor(model ? model->fieldAt(index.column()) : nullptr,
                           index.data(Qt::EditRole).toString());
    text->setValidator(validator);
    connect(text, &QLineEdit::inputRejected, text,
            [text, validator] { showTooLong(text, *validator); });
    return editor;
}

void DBGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* text = qobject_cast<QLineEdit*>(editor);
    if (const std::optional<QString> typed = text ? m_refused->takeFor(index) : std::nullopt) {
        text->setText(*typed);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

// The model shows a refusal in the error box as it happens.
void DBGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                  const QModelIndex& index) const {
    const auto* text = qobject_cast<const QLineEdit*>(editor);
    if (!text) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    if (!model->setData(index, text->text(), Qt::EditRole))
        m_refused->hold(index, text->text(), QString());
}

void DBGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    const auto* view = qobject_cast<const DBTableView*>(option.widget);
    const QString typed = view ? view->incrementalSearchText() : QString();
    if (typed.isEmpty() || index.column() != view->incrementalSearchColumn() ||
        index.row() != view->currentIndex().row()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    QStyle* style = view->style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, view);

    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, view)
                               .adjusted(margin, 0, -margin, 0);
    const QString prefix = text.left(typed.size());
    const QString rest = text.mid(typed.size());
    const int prefixWidth = opt.fontMetrics.horizontalAdvance(prefix);
    const GridStyle search = view->searchStyle();
    const bool selected = opt.state & QStyle::State_Selected;
    const QColor normalText =
        opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);

    painter->save();
    painter->setFont(opt.font);
    painter->setClipRect(textRect);
    const QRect prefixRect(textRect.left(), textRect.top(), prefixWidth, textRect.height());
    painter->fillRect(prefixRect, search.color);
    painter->setPen(search.textColor.isValid() ? search.textColor : normalText);
    painter->drawText(prefixRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, prefix);
    painter->setPen(normalText);
    painter->drawText(textRect.adjusted(prefixWidth, 0, 0, 0),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, rest);
    painter->restore();
}

} // namespace widgets
