#pragma once

#include "ContactRecord.h"
#include "VCard.h"

#include <QByteArray>

namespace exchange {

// What a card becomes: N gives the names (FN alone is split), BDAY the birth date, ADR or
// LABEL the address, the first three TEL the phones, NOTE the notes, our X-EVENT and the common
// anniversary properties the events. Whatever has no column (e-mail, a fourth phone, a second
// address, organisation, a photo's trace, ...) is kept as labelled lines after the notes.
ContactRecord contactFromCard(const VCard& card);

enum class VCardVersion { V3, V4 };

// One card, CRLF-terminated; 4.0 folded at 75 octets, 3.0 not folded. The notes are written as the
// contact's `other` stands, and the events as X-EVENT;X-SLOT=n;X-DATE=...:text, which the import
// reads back, so that a round trip keeps every column.
QByteArray cardText(const ContactRecord& record, VCardVersion version);

} // namespace exchange
