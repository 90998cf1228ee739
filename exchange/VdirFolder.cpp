#include "VdirFolder.h"

#include "Error.h"
#include "ParallelSlices.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <memory>
#include <cerrno>
#include <utility>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace exchange {

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

QByteArray nativePath(const QString& path) {
    return QFile::encodeName(path);
}

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void fail(const QString& path, const QString& what, int error) {
    throw store::Error(QStringLiteral("%1: %2: %3").arg(path, what, systemReason(error)));
}

FileStamp stampOf(const struct stat& info) {
    return {qint64(info.st_size),
            qint64(info.st_mtim.tv_sec) * 1000000000 + qint64(info.st_mtim.tv_nsec),
            quint64(info.st_ino)};
}

// 128 random bits: a name nobody can plant a link at in advance.
QString temporaryName(const QString& name) {
    quint64 bits[2];
    QRandomGenerator::system()->fillRange(bits);
    return QStringLiteral(".%1.%2%3.tmp")
        .arg(name)
        .arg(bits[0], 16, 16, QLatin1Char('0'))
        .arg(bits[1], 16, 16, QLatin1Char('0'));
}

bool writeAll(int descriptor, const QByteArray& data) {
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(descriptor, data.constData() + written, data.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

} // namespace

VdirFolder::VdirFolder(QString path)
    : m_path(std::move(path)) {
    while (m_path.size() > 1 && m_path.endsWith(QLatin1Char('/')))
        m_path.chop(1);
    m_nativePrefix = nativePath(m_path) + '/';
}

QString VdirFolder::filePath(const QString& name) const {
    return m_path + QLatin1Char('/') + name;
}

bool VdirFolder::exists() const {
    struct stat info {};
    return ::stat(nativePath(m_path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

void VdirFolder::make() const {
    const QString absolute = QDir::cleanPath(QDir(m_path).absolutePath());
    qsizetype end = 0;
    while (end != absolute.size()) {
        end = absolute.indexOf(QLatin1Char('/'), end + 1);
        if (end < 0)
            end = absolute.size();
        const QByteArray part = nativePath(absolute.left(end));
        if (::mkdir(part.constData(), kFolderMode) != 0 && errno != EEXIST)
            fail(absolute.left(end), QStringLiteral("the folder cannot be made"), errno);
    }
    if (!exists())
        fail(m_path, QStringLiteral("the folder cannot be made"), ENOTDIR);
}

// readdir and fstatat rather than QDir and a path each: 100,000 cards are listed in a few
// tens of milliseconds. The names are taken a batch at a time, so that a large folder's are
// never all held.
void VdirFolder::forEachFile(
    const QString& suffix,
    const std::function<void(QByteArrayView nativeName, const FileStamp& stamp)>& visit) const {
    DIR* dir = ::opendir(nativePath(m_path).constData());
    if (!dir)
        fail(m_path, QStringLiteral("cannot be read"), errno);
    const std::unique_ptr<DIR, int (*)(DIR*)> closing(dir, ::closedir);
    const QByteArray ending = nativePath(suffix);
    constexpr size_t kBatch = 32768;
    std::vector<QByteArray> names;
    // Each stat waits for the system: the files are looked at on several threads at once.
    const auto visitBatch = [&] {
        constexpr size_t kMinimumSlice = 1024;
        forEachSlice(names.size(), kMinimumSlice, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                struct stat info {};
                if (::fstatat(::dirfd(dir), names[i].constData(), &info, AT_SYMLINK_NOFOLLOW) ==
                        0 &&
                    S_ISREG(info.st_mode))
                    visit(names[i], stampOf(info));
            }
        });
        names.clear();
    };
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (!name.startsWith('.') && name.endsWith(ending) && entry->d_type != DT_LNK &&
            entry->d_type != DT_DIR)
            names.push_back(name.toByteArray());
        if (names.size() == kBatch)
            visitBatch();
    }
    visitBatch();
}

std::optional<FileStamp> VdirFolder::stamp(const QString& name) const {
    struct stat info {};
    const QByteArray path = m_nativePrefix + nativePath(name);
    if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return stampOf(info);
}

QByteArray VdirFolder::read(const QString& name) const {
    const QString path = filePath(name);
    const int descriptor = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0)
        fail(path, QStringLiteral("cannot be read"), errno);
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        throw store::Error(QStringLiteral("%1: cannot be read: %2").arg(path, file.errorString()));
    }
    return file.readAll();
}

FileStamp VdirFolder::replace(const QString& name, const QByteArray& data) const {
    PendingReplacement file(*this, name);
    file.append(data);
    return file.commit();
}

void VdirFolder::remove(const QString& name) const {
    const QString path = filePath(name);
    if (::unlink(nativePath(path).constData()) != 0 && errno != ENOENT)
        fail(path, QStringLiteral("cannot be removed"), errno);
}

namespace {

// Parts are gathered up to this before they are written.
constexpr qsizetype kPendingBufferBytes = 1 << 20;

} // namespace

PendingReplacement::PendingReplacement(const VdirFolder& folder, const QString& name)
    : m_path(folder.filePath(name))
    , m_nativeTemporary(nativePath(folder.filePath(temporaryName(name)))) {
    m_descriptor = ::open(m_nativeTemporary.constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (m_descriptor < 0)
        fail(m_path, QStringLiteral("cannot be written"), errno);
    // The umask may only take bits away; an export is the owner's alone, whatever it says.
    if (::fchmod(m_descriptor, kFileMode) != 0) {
        const int error = errno;
        ::close(m_descriptor);
        ::unlink(m_nativeTemporary.constData());
        fail(m_path, QStringLiteral("cannot be written"), error);
    }
}

PendingReplacement::~PendingReplacement() {
    if (m_descriptor < 0)
        return;
    ::close(m_descriptor);
    ::unlink(m_nativeTemporary.constData());
}

void PendingReplacement::append(QByteArrayView data) {
    m_buffer.append(data);
    if (m_buffer.size() >= kPendingBufferBytes)
        flush();
}

void PendingReplacement::flush() {
    if (!writeAll(m_descriptor, m_buffer))
        failWrite(errno);
    m_buffer.truncate(0);
}

FileStamp PendingReplacement::commit() {
    flush();
    struct stat info {};
    if (::fstat(m_descriptor, &info) != 0)
        failWrite(errno);
    const int descriptor = std::exchange(m_descriptor, -1);
    if (::close(descriptor) != 0) {
        const int error = errno;
        ::unlink(m_nativeTemporary.constData());
        fail(m_path, QStringLiteral("cannot be written"), error);
    }
    if (::rename(m_nativeTemporary.constData(), nativePath(m_path).constData()) != 0) {
        const int error = errno;
        ::unlink(m_nativeTemporary.constData());
        fail(m_path, QStringLiteral("cannot be replaced"), error);
    }
    return stampOf(info);
}

// The temporary file goes when the object does.
void PendingReplacement::failWrite(int error) {
    fail(m_path, QStringLiteral("cannot be written"), error);
}

} // namespace exchange
