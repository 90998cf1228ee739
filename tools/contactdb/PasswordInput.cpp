#include "PasswordInput.h"

#include "Console.h"

#include <csignal>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace contactdb {

namespace {

constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// What the signal handler puts back when an interruption ends the program while echo is off.
termios g_savedTerminal{};
volatile sig_atomic_t g_echoIsOff = 0;

extern "C" void restoreTerminalAndEnd(int signal) {
    if (g_echoIsOff)
        tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Turns the echo of the terminal on standard input off for its lifetime, also when Ctrl+C or
// another signal ends the program meanwhile. The newline still echoes, so the prompts stay on
// their own lines.
class EchoOff {
public:
    EchoOff() {
        if (tcgetattr(STDIN_FILENO, &g_savedTerminal) != 0)
            return;
        for (size_t i = 0; i < std::size(kInterruptions); ++i) {
            struct sigaction handler {};
            handler.sa_handler = restoreTerminalAndEnd;
            sigaction(kInterruptions[i], &handler, &m_previous[i]);
        }
        termios quiet = g_savedTerminal;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        g_echoIsOff = 1;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    ~EchoOff() {
        if (!g_echoIsOff)
            return;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
        g_echoIsOff = 0;
        for (size_t i = 0; i < std::size(kInterruptions); ++i)
            sigaction(kInterruptions[i], &m_previous[i], nullptr);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    struct sigaction m_previous[std::size(kInterruptions)]{};
};

QString readLine(bool fromTerminal, const QString& prompt) {
    if (fromTerminal)
        printErr(prompt);
    std::string line;
    if (!std::getline(std::cin, line))
        throw std::runtime_error("no new password given: the input ended");
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
}

} // namespace

QString readNewPassword() {
    const bool fromTerminal = isatty(STDIN_FILENO) == 1;
    QString first;
    QString second;
    {
        const EchoOff echoOff;
        first = readLine(fromTerminal, QStringLiteral("New password: "));
        second = readLine(fromTerminal, QStringLiteral("Repeat the new password: "));
    }
    if (first.isEmpty())
        throw std::runtime_error("the new password is empty; nothing changed");
    if (first != second)
        throw std::runtime_error("the two entries of the new password differ; nothing changed");
    return first;
}

} // namespace contactdb
