#pragma once

#include "PackedRow.h"

#include <vector>

class QObject;

namespace store {

// Frees rows no longer shown when Qt deletes a posted event: after the paint that shows the rows
// read next, since that paint is posted at a higher priority. Freeing a large result takes
// milliseconds, and a worker thread freeing it would contend with the reading of the next rows.
void releaseAfterPaint(QObject* owner, std::vector<PackedRow>&& rows);

} // namespace store
