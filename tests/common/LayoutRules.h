#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QRect>
#include <QStringList>
#include <QWidget>

// What a user sees of a window's layout, as the names of the widgets that break a rule; empty
// when every widget keeps it. Read after the window is shown.

// A widget's place in window's coordinates.
inline QRect placeIn(const QWidget* window, const QWidget* widget) {
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// Labels whose text cannot be read whole: hidden, reaching past the window's edge, or smaller than
// their text (its advance across, its ink up and down). A picture may be cut by its box, as
// designed.
inline QStringList cutLabels(const QWidget* window) {
    QStringList cut;
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->pixmap().isNull())
            continue;
        const QRect room = label->contentsRect();
        const QFontMetrics metrics = label->fontMetrics();
        const bool fits =
            label->wordWrap()
                ? label->heightForWidth(label->width()) <= label->height()
                : metrics.horizontalAdvance(label->text()) <= room.width() &&
                      metrics.tightBoundingRect(label->text()).height() <= room.height();
        if (!label->isVisibleTo(window) || !window->rect().contains(placeIn(window, label)) ||
            !fits)
            cut << label->objectName();
    }
    return cut;
}

// Pairs of visible widgets of the same parent that cover each other.
inline QStringList overlappingWidgets(const QWidget* parent) {
    QList<const QWidget*> shown;
    for (const QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(parent) && !child->isWindow())
            shown << child;
    QStringList pairs;
    for (int i = 0; i < shown.size(); ++i) {
        for (int j = i + 1; j < shown.size(); ++j)
            if (shown[i]->geometry().intersects(shown[j]->geometry()))
                pairs << shown[i]->objectName() + QLatin1Char('/') + shown[j]->objectName();
    }
    return pairs;
}
