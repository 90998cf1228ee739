#pragma once

#include "ContactRecord.h"

#include <QByteArray>

namespace exchange {

// What tells a changed contact: a hash of its UID and every column, as the contact leaves the
// file (the kept UID line out of `other`).
QByteArray contactHash(const ContactRecord& contact);

// The card of contact, written over the card the folder holds for it (base; empty for none),
// so that what a phone or server added that has no column (e-mail, organisation, photo, their
// own properties) stays as it came: the properties that give our columns are ours, every other
// line of base is kept byte for byte. The lines a kept property adds to `other` when the card
// is read are left out of the note written beside them, so reading the card back gives
// contact. A vCard 2.1 base, or one that cannot be read, is replaced by our own card (its
// extra properties are in the notes already).
QByteArray syncedCard(const ContactRecord& contact, const QByteArray& base);

} // namespace exchange
