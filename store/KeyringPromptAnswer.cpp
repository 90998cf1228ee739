#include "KeyringPromptAnswer.h"

namespace store::keyring {

void KeyringPromptAnswer::completed(bool dismissed, const QDBusVariant& result) {
    Q_UNUSED(dismissed);
    Q_UNUSED(result); // the unlocked items, which the caller asks for itself
    m_hasAnswer = true;
    emit answered();
}

} // namespace store::keyring
