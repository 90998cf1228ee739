#pragma once

#include "GridStyle.h"

#include <QHash>
#include <QObject>
#include <QString>

namespace widgets {

// A window's store of named grid styles (cxStyleRepository1: "Search", "Footer").
class StyleRepository : public QObject {
    Q_OBJECT

public:
    explicit StyleRepository(const QString& componentName, QObject* parent = nullptr);

    void setStyle(const QString& name, const GridStyle& style);
    // An unknown name gives an empty style, which changes nothing.
    GridStyle style(const QString& name) const;

private:
    QHash<QString, GridStyle> m_styles;
};

} // namespace widgets
