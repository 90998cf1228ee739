#include "OneLineValidator.h"

#include "Field.h"

#include <algorithm>

namespace widgets {

void OneLineValidator::setLimitFor(const store::Field* field, const QString& value) {
    m_limit = !field || field->Size() <= 0
                  ? 0
                  : std::max<qsizetype>(field->Size(), store::characterCount(value));
}

QValidator::State OneLineValidator::validate(QString& input, int&) const {
    for (QChar& c : input)
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    const qsizetype length = store::characterCount(input);
    if (m_limit > 0 && length > m_limit) {
        m_refusedLength = length;
        return Invalid;
    }
    return Acceptable;
}

} // namespace widgets
