#include "PendingFile.h"

#include <QCoreApplication>
#include <QFile>

#include <array>
#include <climits>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include <unistd.h>

namespace contactdb {

namespace {

constexpr std::array<const char*, 4> kJournalSuffixes = {"", "-wal", "-shm", "-journal"};
constexpr std::array<int, 4> kCaughtSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The signal handler may only call async-signal-safe functions, so the names are kept ready as
// plain bytes.
char pendingNames[kJournalSuffixes.size()][PATH_MAX];
struct sigaction previousActions[kCaughtSignals.size()];

extern "C" void removePendingAndDie(int signalNumber) {
    for (const char* name : pendingNames)
        unlink(name);
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

void setPendingNames(const QString& path) {
    for (size_t i = 0; i < kJournalSuffixes.size(); ++i) {
        const QByteArray name = QFile::encodeName(path + QLatin1String(kJournalSuffixes[i]));
        if (size_t(name.size()) >= sizeof pendingNames[i])
            throw std::runtime_error("the folder's path is too long");
        std::memcpy(pendingNames[i], name.constData(), size_t(name.size()) + 1);
    }
}

void catchSignals() {
    struct sigaction action {};
    action.sa_handler = removePendingAndDie;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kCaughtSignals.size(); ++i)
        sigaction(kCaughtSignals[i], &action, &previousActions[i]);
}

void restoreSignals() {
    for (size_t i = 0; i < kCaughtSignals.size(); ++i)
        sigaction(kCaughtSignals[i], &previousActions[i], nullptr);
}

} // namespace

PendingFile::PendingFile(const QString& finalPath)
    : m_finalPath(finalPath)
    , m_path(QStringLiteral("%1.new-%2").arg(finalPath).arg(QCoreApplication::applicationPid())) {
    setPendingNames(m_path);
    catchSignals();
    // Only a process that has died had this process's id: its file is of no use to anyone.
    remove();
}

PendingFile::~PendingFile() {
    if (!m_committed)
        remove();
    restoreSignals();
}

void PendingFile::remove() const {
    for (const char* suffix : kJournalSuffixes)
        QFile::remove(m_path + QLatin1String(suffix));
}

void PendingFile::commit() {
    // A -wal with frames in it holds rows that the file itself does not have yet.
    if (QFile(m_path + QLatin1String("-wal")).size() > 0)
        throw std::runtime_error(
            (m_path + "-wal still holds rows; the new file was not made").toStdString());
    if (QFile::exists(m_finalPath))
        throw std::runtime_error(
            (m_finalPath + " already exists; it is left as it is").toStdString());
    QFile file(m_path);
    if (!file.rename(m_finalPath))
        throw std::runtime_error(QStringLiteral("cannot rename %1 to %2: %3")
                                     .arg(m_path, m_finalPath, file.errorString())
                                     .toStdString());
    m_committed = true;
    remove();
}

} // namespace contactdb
