#pragma once

#include <cstdint>

namespace wexo {

// Seconds since 1970-01-01 00:00 UTC; 0 means "not set" in records.
using UnixTime = std::int64_t;

// The source of "now" for everything that decides by time. Tests install
// their own clock with ScopedClock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual UnixTime Now() const = 0;
};

// The process clock: the system's clock unless a test installed another.
UnixTime Now();

// Installs a clock for the lifetime of this object (not thread-safe against
// concurrent installs; tests install before starting threads).
class ScopedClock {
public:
    explicit ScopedClock(const Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    const Clock* m_pPrevious;
};

// A clock that stands still until told to move.
class ManualClock : public Clock {
public:
    explicit ManualClock(UnixTime t) : m_t(t) {}
    UnixTime Now() const override { return m_t; }
    void Set(UnixTime t) { m_t = t; }
    void Advance(UnixTime seconds) { m_t += seconds; }

private:
    UnixTime m_t;
};

}  // namespace wexo
