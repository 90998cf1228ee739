#include "CreateLeftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace contactdb {

namespace {

constexpr const char* kFolderEntrySuffixes[] = {"", "-wal", "-shm", "-journal"};

bool processRuns(qint64 pid) {
    // EPERM: it runs, as another user.
    return kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

QRegularExpression leftoverName(const QString& finalName) {
    return QRegularExpression(
        QStringLiteral("^%1\\.new-(\\d+)(-[A-Za-z0-9]{6}|-wal|-shm|-journal)?$")
            .arg(QRegularExpression::escape(finalName)));
}

// Through the folder's descriptor, so that a link planted in place of the folder leads nowhere.
bool removeFolder(const QByteArray& path, const QString& fileName) {
    const int folder = open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    for (const char* suffix : kFolderEntrySuffixes)
        unlinkat(folder, QFile::encodeName(fileName + QLatin1String(suffix)).constData(), 0);
    close(folder);
    return rmdir(path.constData()) == 0;
}

bool removeLeftover(const CreateLeftover& leftover, const QString& fileName) {
    const QByteArray path = QFile::encodeName(leftover.path);
    struct stat status {};
    if (lstat(path.constData(), &status) != 0 || status.st_uid != getuid())
        return false;
    if (S_ISDIR(status.st_mode))
        return removeFolder(path, fileName);
    return unlink(path.constData()) == 0;
}

} // namespace

QList<CreateLeftover> createLeftovers(const QString& finalPath) {
    const QFileInfo final(finalPath);
    const QRegularExpression pattern = leftoverName(final.fileName());
    QList<CreateLeftover> found;
    const QDir folder = final.absoluteDir();
    for (const QString& name : folder.entryList(
             QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        const qint64 pid = match.captured(1).toLongLong();
        // kill() takes 0 and what wraps to a negative id as whole process groups.
        if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
            continue;
        found.append({folder.filePath(name), pid, processRuns(pid)});
    }
    return found;
}

QStringList removeCreateLeftovers(const QString& finalPath) {
    const QString fileName = QFileInfo(finalPath).fileName();
    QStringList removed;
    for (const CreateLeftover& leftover : createLeftovers(finalPath))
        if (!leftover.running && removeLeftover(leftover, fileName))
            removed.append(leftover.path);
    return removed;
}

} // namespace contactdb
