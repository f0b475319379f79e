/*
 * Implements the scoped test helpers: a unique temporary directory removed with its contents,
 * environment and time-zone overrides that put back what was there before, and whole-file reading
 * and writing.
 */
#include "testsupport/temp_dir.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace wexo::test {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp; mkdtemp fills in the six Xs in place, which is
    // why pattern is copied to m_path only afterwards.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/wexo-test-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(m_path, ec);
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : m_name(std::move(name)) {
    // Records whether the variable existed, so the destructor unsets it, rather than setting it
    // empty, when it did not.
    if (const char* old = std::getenv(m_name.c_str())) m_previous = old;
    if (value) setenv(m_name.c_str(), value->c_str(), 1);
    else unsetenv(m_name.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (m_previous) setenv(m_name.c_str(), m_previous->c_str(), 1);
    else unsetenv(m_name.c_str());
}

ScopedTimeZone::ScopedTimeZone(const std::string& tz) {
    m_env.emplace("TZ", tz);
    // tzset makes the C library reread TZ; the destructor calls it again once the old value is
    // back.
    tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    m_env.reset();
    tzset();
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // A missing file leaves the stream unopened, and nothing is copied, so the result is empty.
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

}  // namespace wexo::test
