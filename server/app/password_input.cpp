/*
 * Reads a new password from standard input. Echo is turned off while it is typed, and a second
 * entry is asked for only when standard input is a terminal.
 */
#include "password_input.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace wexo::server {

namespace {

std::optional<std::string> ReadLine(bool hidden, const char* prompt) {
    termios saved{};
    bool restore = false;
    if (hidden) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
        // Echo is turned off only if the terminal settings can be read. restore is set only if the
        // change took, so the settings are put back only when they were altered.
        if (tcgetattr(STDIN_FILENO, &saved) == 0) {
            termios quiet = saved;
            quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
            restore = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    std::string line;
    bool ok = static_cast<bool>(std::getline(std::cin, line));
    if (restore) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The typed newline was not echoed, so one is written here to keep later output on its own
        // line.
        std::fputs("\n", stderr);
    }
    if (!ok) return std::nullopt;
    // A trailing carriage return, as from a CRLF line, is dropped so it does not become part of
    // the password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

std::optional<std::string> ReadNewPassword() {
    const bool terminal = isatty(STDIN_FILENO) != 0;
    // Piped input gets no prompt, because ReadLine prints the prompt only when hidden is true.
    auto first = ReadLine(terminal, "New password: ");
    if (!first) {
        std::fputs("wexo-server: no password given\n", stderr);
        return std::nullopt;
    }
    if (terminal) {
        auto again = ReadLine(true, "The same again: ");
        if (!again || *again != *first) {
            std::fputs("wexo-server: the two passwords differ\n", stderr);
            return std::nullopt;
        }
    }
    return first;
}

}  // namespace wexo::server
