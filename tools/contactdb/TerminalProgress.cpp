#include "TerminalProgress.h"

#include "Console.h"

#include <unistd.h>

namespace contactdb {

namespace {

constexpr int kBarWidth = 30;

} // namespace

TerminalProgress::TerminalProgress(const QString& label)
    : m_label(label)
    , m_terminal(isatty(STDERR_FILENO) == 1) {
}

TerminalProgress::~TerminalProgress() {
    if (m_percent >= 0)
        printErr(QStringLiteral("\n"));
}

void TerminalProgress::show(qsizetype done, qsizetype total) {
    if (!m_terminal || total < kMinimumTotal)
        return;
    const int percent = int(done * 100 / total);
    if (percent == m_percent)
        return;
    m_percent = percent;
    const int filled = percent * kBarWidth / 100;
    printErr(QStringLiteral("\r%1 [%2%3] %4% %5/%6")
                 .arg(m_label, QString(filled, QLatin1Char('#')),
                      QString(kBarWidth - filled, QLatin1Char(' ')))
                 .arg(percent, 3)
                 .arg(done)
                 .arg(total));
}

} // namespace contactdb
