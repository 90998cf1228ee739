#pragma once

#include "VCard.h"

#include <functional>

class QIODevice;

namespace exchange {

// Reads every card of a vCard file (2.1, 3.0 or 4.0; CRLF or LF; folded lines; several cards).
// A file that is not well formed fails with store::Error naming sourceName and the line:
// binary data, text that is not in its character set, a card without END:VCARD, a line that is
// no property.
QList<VCard> readVCards(const QByteArray& data, const QString& sourceName);

// The same, handing over each card as soon as it is read, so that a big file's cards are never
// all held at once.
using CardHandler = std::function<void(const VCard&)>;
void readVCards(const QByteArray& data, const QString& sourceName, const CardHandler& onCard);
// The same from a device open for reading, read line by line: a file's cards are handed over as
// they are read, and the file is never held whole.
void readVCards(QIODevice& device, const QString& sourceName, const CardHandler& onCard);

} // namespace exchange
