#include "LineFile.h"

#include "Error.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace exchange {

namespace {

constexpr qint64 kChunkBytes = 4 << 20;

[[noreturn]] void failRead(const QString& path, int error) {
    throw store::Error(QStringLiteral("%1: cannot be read: %2")
                           .arg(path, QString::fromLocal8Bit(std::strerror(error))));
}

} // namespace

LineFile::LineFile(const QString& path)
    : m_path(path) {
    m_descriptor = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (m_descriptor < 0 && errno != ENOENT)
        failRead(m_path, errno);
}

LineFile::~LineFile() {
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

qint64 LineFile::size() const {
    struct stat info {};
    return m_descriptor >= 0 && ::fstat(m_descriptor, &info) == 0 ? qint64(info.st_size) : 0;
}

// One buffer for the whole file: what a chunk leaves of a line is moved to its front, and it
// grows only for a line longer than itself.
bool LineFile::forEachChunk(const ChunkVisitor& visit) const {
    if (m_descriptor < 0)
        return true;
    QByteArray buffer(kChunkBytes, Qt::Uninitialized);
    qsizetype kept = 0;    // bytes of a line begun in the chunk before
    qint64 keptOffset = 0; // of the buffer's first byte in the file
    qsizetype nextLine = 0;
    std::vector<Line> lines;
    for (;;) {
        if (kept == buffer.size())
            buffer.resize(buffer.size() * 2);
        const ssize_t got = ::pread(m_descriptor, buffer.data() + kept,
                                    size_t(buffer.size() - kept), keptOffset + kept);
        if (got < 0)
            failRead(m_path, errno);
        if (got == 0)
            return kept == 0;
        const QByteArrayView data(buffer.constData(), kept + got);
        lines.clear();
        qsizetype start = 0;
        for (qsizetype end = data.indexOf('\n'); end >= 0; end = data.indexOf('\n', start)) {
            lines.push_back({nextLine++, keptOffset + start, data.sliced(start, end - start)});
            start = end + 1;
        }
        if (!lines.empty())
            visit(lines);
        kept = data.size() - start;
        std::memmove(buffer.data(), buffer.constData() + start, size_t(kept));
        keptOffset += start;
    }
}

std::optional<QByteArray> LineFile::lineAt(qint64 offset) const {
    constexpr qsizetype kStep = 512;
    QByteArray line;
    for (;;) {
        const qsizetype kept = line.size();
        line.resize(kept + kStep);
        const ssize_t got = ::pread(m_descriptor, line.data() + kept, size_t(kStep), offset + kept);
        if (got < 0)
            failRead(m_path, errno);
        line.truncate(kept + got);
        const qsizetype end = line.indexOf('\n', kept);
        if (end >= 0) {
            line.truncate(end);
            return line;
        }
        if (got == 0)
            return std::nullopt;
    }
}

} // namespace exchange
