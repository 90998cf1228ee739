#include "PasswordInput.h"

#include "Console.h"

#include <iostream>
#include <stdexcept>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace contactdb {

namespace {

// Turns the terminal's echo off for its lifetime; the newline still echoes so that the prompts
// stay on their own lines.
class EchoOff {
public:
    explicit EchoOff(int fd)
        : m_fd(fd) {
        m_active = tcgetattr(m_fd, &m_saved) == 0;
        if (!m_active) {
            return;
        }
        termios quiet = m_saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        tcsetattr(m_fd, TCSAFLUSH, &quiet);
    }
    ~EchoOff() {
        if (m_active) {
            tcsetattr(m_fd, TCSAFLUSH, &m_saved);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int m_fd;
    termios m_saved{};
    bool m_active = false;
};

QString readLine(bool fromTerminal, const QString& prompt) {
    if (fromTerminal) {
        printErr(prompt);
    }
    std::string line;
    if (!std::getline(std::cin, line)) {
        throw std::runtime_error("no new password given: the input ended");
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
}

} // namespace

QString readNewPassword() {
    const bool fromTerminal = isatty(STDIN_FILENO) == 1;
    QString first;
    QString second;
    {
        const EchoOff echoOff(STDIN_FILENO);
        first = readLine(fromTerminal, QStringLiteral("New password: "));
        second = readLine(fromTerminal, QStringLiteral("Repeat the new password: "));
    }
    if (first.isEmpty()) {
        throw std::runtime_error("the new password is empty; nothing changed");
    }
    if (first != second) {
        throw std::runtime_error("the two entries of the new password differ; nothing changed");
    }
    return first;
}

} // namespace contactdb
