#pragma once

#include <atomic>

#include "base/clock.h"

namespace wexo::test {

// A clock that the test sets while server threads read it.
class SharedClock : public Clock {
public:
    explicit SharedClock(UnixTime t) : m_t(t) {}
    UnixTime Now() const override { return m_t.load(); }
    void Set(UnixTime t) { m_t.store(t); }
    void Advance(UnixTime seconds) { m_t.fetch_add(seconds); }

private:
    std::atomic<UnixTime> m_t;
};

}  // namespace wexo::test
