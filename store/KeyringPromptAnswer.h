#pragma once

#include <QDBusVariant>
#include <QObject>

namespace store::keyring {

// That a Secret Service prompt was answered (its Completed signal, which the bus delivers only
// to a slot); whether it was dismissed matters less than what is unlocked afterwards.
class KeyringPromptAnswer : public QObject {
    Q_OBJECT

public:
    bool hasAnswer() const { return m_hasAnswer; }

signals:
    void answered();

public slots:
    void completed(bool dismissed, const QDBusVariant& result);

private:
    bool m_hasAnswer = false;
};

} // namespace store::keyring
