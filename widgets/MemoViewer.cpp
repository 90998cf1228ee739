#include "MemoViewer.h"

#include "PopupPosition.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QToolTip>
#include <QVBoxLayout>

namespace widgets {
namespace {

constexpr QSize kMinimumPopupSize{250, 150};

bool opensPopup(const QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick)
        return static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton;
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier;
}

} // namespace

MemoViewer::MemoViewer(QObject* parent)
    : QStyledItemDelegate(parent) {
}

QString MemoViewer::displayText(const QVariant& value, const QLocale& locale) const {
    QString line = QStyledItemDelegate::displayText(value, locale);
    for (QChar& character : line)
        if (character == u'\n' || character == u'\r' || character == QChar::LineSeparator)
            character = u' ';
    return line;
}

QWidget* MemoViewer::createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const {
    return nullptr;
}

bool MemoViewer::editorEvent(QEvent* event, QAbstractItemModel* model,
                             const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (!opensPopup(event) || !option.widget)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    showPopup(const_cast<QWidget*>(option.widget), option.rect, index.data().toString());
    return true;
}

bool MemoViewer::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                           const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QToolTip::showText(event->globalPos(), tr(kOpenHint), view, option.rect);
    return true;
}

QWidget* MemoViewer::showPopup(QWidget* view, const QRect& cellRect, const QString& memo) {
    auto* popup = new QFrame(view, Qt::Popup);
    popup->setObjectName(QString::fromLatin1(kPopupName));
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::Box);
    auto* text = new QPlainTextEdit(memo, popup);
    text->setReadOnly(true);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(text);
    const QSize size = kMinimumPopupSize.expandedTo(QSize(cellRect.width(), 0));
    auto* area = qobject_cast<QAbstractItemView*>(view);
    const QWidget* cells = area ? area->viewport() : view;
    popup->setGeometry(QRect(popupPosition(cells, cellRect, size), size));
    popup->show();
    text->setFocus();
    return popup;
}

} // namespace widgets
