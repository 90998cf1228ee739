#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace exchange {

// A file of '\n'-ended lines too large to hold (a folder's state, a sync's journal), read in
// chunks of a few megabytes. A chunk's lines are handed over together, so that the caller can
// take them apart on several threads; a line can also be read again where it lies. Opened
// without following a link; read failures throw store::Error naming the file.
class LineFile {
public:
    struct Line {
        qsizetype number;     // 0 for the first line
        qint64 offset;        // of its first byte in the file
        QByteArrayView bytes; // without its '\n'
    };
    using ChunkVisitor = std::function<void(const std::vector<Line>& lines)>;

    // A missing file is one without lines: exists() says which.
    explicit LineFile(const QString& path);
    ~LineFile();
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;

    bool exists() const { return m_descriptor >= 0; }
    const QString& path() const { return m_path; }
    qint64 size() const; // 0 for a missing file
    // Every line in order, a chunk at a time; false when the file does not end with a '\n'.
    [[nodiscard]] bool forEachChunk(const ChunkVisitor& visit) const;
    // The line at offset, as forEachChunk() gave it; nothing when no '\n' ends it.
    std::optional<QByteArray> lineAt(qint64 offset) const;

private:
    QString m_path;
    int m_descriptor = -1;
};

} // namespace exchange
