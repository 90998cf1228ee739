#pragma once

#include <QString>

namespace contactdb {

// A progress bar on standard error for long work, redrawn in place when the percentage
// changes; nothing when standard error is no terminal (a log, a cron mail) or the work is short.
class TerminalProgress {
public:
    static constexpr qsizetype kMinimumTotal = 2000;

    explicit TerminalProgress(const QString& label);
    ~TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    void show(qsizetype done, qsizetype total);

private:
    QString m_label;
    bool m_terminal = false;
    int m_percent = -1;
};

} // namespace contactdb
