#pragma once

#include "VdirFolder.h"
#include "VdirState.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace store {
class Connection;
}

namespace exchange {

// One UID of a sync's plan: what each side holds before and after, and the card to write.
struct JournalEntry {
    QString uid;
    QString fileName;
    QByteArray planFile, targetFile, planCard, targetCard;
    QByteArray card;
};

// The hidden file of the folder that holds a sync's plan while it is carried out.
const QString& journalName();

// A journal written entry by entry as the plan is made; it is in place only after commit().
class JournalWriter {
public:
    explicit JournalWriter(const VdirFolder& folder);
    void add(const JournalEntry& entry);
    void commit();

private:
    PendingReplacement m_file;
};

// The folder's journal, an entry at a time; a damaged one fails with store::Error.
void forEachJournalEntry(const VdirFolder& folder,
                         const std::function<void(const JournalEntry&)>& visit);

// Finishes what a sync killed after writing its journal left undone, then removes the journal.
void finishInterruptedSync(store::Connection& connection, const VdirFolder& folder);

} // namespace exchange
