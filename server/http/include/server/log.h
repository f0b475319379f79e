#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace wexo::server {

// Lines to standard error, one per event, whole even when threads log at
// once. Callers never pass passwords, credentials or request bodies.
class Log {
public:
    enum class Level { kDebug, kInfo, kWarning, kError };

    explicit Log(Level least = Level::kInfo) : m_least(least) {}

    void Write(Level level, std::string_view message);
    void Info(std::string_view message) { Write(Level::kInfo, message); }
    void Warning(std::string_view message) { Write(Level::kWarning, message); }
    void Error(std::string_view message) { Write(Level::kError, message); }

    static bool ParseLevel(std::string_view name, Level& level);

private:
    Level m_least;
    std::mutex m_mutex;
};

}  // namespace wexo::server
