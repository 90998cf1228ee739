#pragma once

#include <QValidator>

namespace store {
class Field;
}

namespace widgets {

// Takes a one-line text of at most `limit` characters (none when 0); any longer is refused as a
// whole. Line breaks and tabs, which only a paste brings, become blanks.
class OneLineValidator : public QValidator {
    Q_OBJECT

public:
    using QValidator::QValidator;

    void setLimit(qsizetype limit) { m_limit = limit; }
    // The field's size; a value stored longer than it (by another program) still fits whole.
    void setLimitFor(const store::Field* field, const QString& value);
    qsizetype limit() const { return m_limit; }
    qsizetype refusedLength() const { return m_refusedLength; }

    State validate(QString& input, int& position) const override;

private:
    qsizetype m_limit = 0;
    mutable qsizetype m_refusedLength = 0;
};

} // namespace widgets
