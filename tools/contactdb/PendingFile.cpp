#include "PendingFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace contactdb {

namespace {

constexpr std::array<const char*, 4> kJournalSuffixes = {"", "-wal", "-shm", "-journal"};
constexpr std::array<int, 4> kCaughtSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The signal handler may only call async-signal-safe functions, so the names are kept ready as
// plain bytes.
char pendingNames[kJournalSuffixes.size()][PATH_MAX];
char pendingFolder[PATH_MAX];
struct sigaction previousActions[kCaughtSignals.size()];

extern "C" void removePendingAndDie(int signalNumber) {
    for (const char* name : pendingNames)
        unlink(name);
    rmdir(pendingFolder);
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

void copyName(const QString& path, char (&target)[PATH_MAX]) {
    const QByteArray name = QFile::encodeName(path);
    if (size_t(name.size()) >= sizeof target)
        throw std::runtime_error("the folder's path is too long");
    std::memcpy(target, name.constData(), size_t(name.size()) + 1);
}

void setPendingNames(const QString& folder, const QString& path) {
    copyName(folder, pendingFolder);
    for (size_t i = 0; i < kJournalSuffixes.size(); ++i)
        copyName(path + QLatin1String(kJournalSuffixes[i]), pendingNames[i]);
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

QString systemErrorText(int error) {
    return QString::fromLocal8Bit(strerror(error));
}

// mkdtemp gives the folder mode 0700 whatever the umask, and a name nobody can foretell.
QString makePrivateFolder(const QString& finalPath) {
    QByteArray name = QFile::encodeName(
        QStringLiteral("%1.new-%2-XXXXXX").arg(finalPath).arg(QCoreApplication::applicationPid()));
    if (!mkdtemp(name.data()))
        throw std::runtime_error(QStringLiteral("cannot make a folder beside %1: %2")
                                     .arg(finalPath, systemErrorText(errno))
                                     .toStdString());
    return QFile::decodeName(name);
}

// Never over a file of the final name, not even one that appeared a moment ago; a file system
// that cannot rename that way gets a hard link, which cannot replace a file either (the private
// folder's name of it goes with the folder). 0 when done, otherwise the error number.
int moveWithoutReplacing(const QByteArray& from, const QByteArray& to) {
    if (renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    return link(from.constData(), to.constData()) == 0 ? 0 : errno;
}

} // namespace

PendingFile::PendingFile(const QString& finalPath)
    : m_finalPath(finalPath)
    , m_folder(makePrivateFolder(finalPath))
    , m_path(m_folder + '/' + QFileInfo(finalPath).fileName()) {
    try {
        setPendingNames(m_folder, m_path);
    } catch (const std::exception&) {
        rmdir(QFile::encodeName(m_folder).constData());
        throw;
    }
    catchSignals();
}

PendingFile::~PendingFile() {
    remove();
    restoreSignals();
}

// After commit() the file has left the folder, and only the folder goes.
void PendingFile::remove() const {
    for (const char* suffix : kJournalSuffixes)
        QFile::remove(m_path + QLatin1String(suffix));
    rmdir(QFile::encodeName(m_folder).constData());
}

void PendingFile::commit() {
    // A -wal with frames in it holds rows that the file itself does not have yet.
    if (QFile(m_path + QLatin1String("-wal")).size() > 0)
        throw std::runtime_error(
            (m_path + "-wal still holds rows; the new file was not made").toStdString());
    const int error =
        moveWithoutReplacing(QFile::encodeName(m_path), QFile::encodeName(m_finalPath));
    if (error == EEXIST)
        throw std::runtime_error(
            (m_finalPath + " already exists; it is left as it is").toStdString());
    if (error != 0)
        throw std::runtime_error(QStringLiteral("cannot rename %1 to %2: %3")
                                     .arg(m_path, m_finalPath, systemErrorText(error))
                                     .toStdString());
}

} // namespace contactdb
