#include "StyleRepository.h"

namespace widgets {

StyleRepository::StyleRepository(const QString& componentName, QObject* parent)
    : QObject(parent) {
    setObjectName(componentName);
}

void StyleRepository::setStyle(const QString& name, const GridStyle& style) {
    m_styles.insert(name, style);
}

GridStyle StyleRepository::style(const QString& name) const {
    return m_styles.value(name);
}

} // namespace widgets
