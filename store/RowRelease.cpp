#include "RowRelease.h"

#include <QCoreApplication>
#include <QEvent>

namespace store {

namespace {

class ReleaseEvent : public QEvent {
public:
    explicit ReleaseEvent(std::vector<PackedRow>&& rows)
        : QEvent(type())
        , m_rows(std::move(rows)) {}

private:
    static Type type() {
        static const Type registered = Type(registerEventType());
        return registered;
    }

    std::vector<PackedRow> m_rows;
};

} // namespace

void releaseAfterPaint(QObject* owner, std::vector<PackedRow>&& rows) {
    if (!rows.empty())
        QCoreApplication::postEvent(owner, new ReleaseEvent(std::move(rows)),
                                    Qt::LowEventPriority - 1);
}

} // namespace store
