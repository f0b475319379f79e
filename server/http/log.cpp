/*
 * Formats each message as one line with a UTC stamp and its level, and writes it to standard
 * error, dropping levels below the configured least; the mutex is held only around the write and
 * flush.
 */
#include "server/log.h"

#include <cstdio>
#include <ctime>

namespace wexo::server {

void Log::Write(Level level, std::string_view message) {
    if (level < m_least) return;
    static const char* const kNames[] = {"debug", "info", "warning", "error"};
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::string line = std::string(stamp) + " " + kNames[static_cast<int>(level)] + " ";
    // One line per event: a control character in a message (a name from a
    // request, say) cannot forge another line.
    for (char c : message) line += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    line += '\n';
    // Formatting happens before locking, so threads wait only for the write itself.
    std::lock_guard lock(m_mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// On an unknown name it returns false and leaves level as it was.
bool Log::ParseLevel(std::string_view name, Level& level) {
    if (name == "debug")
        level = Level::kDebug;
    else if (name == "info")
        level = Level::kInfo;
    else if (name == "warning")
        level = Level::kWarning;
    else if (name == "error")
        level = Level::kError;
    else
        return false;
    return true;
}

}  // namespace wexo::server
