/*
 * Now() asks the installed clock if there is one, and otherwise the system time; ScopedClock swaps
 * a clock in and puts the previous one back when destroyed, so installs nest.
 */
#include "base/clock.h"

#include <atomic>
#include <ctime>

namespace wexo {

namespace {

std::atomic<const Clock*> g_pClock{nullptr};

}  // namespace

UnixTime Now() {
    if (const Clock* clock = g_pClock.load(std::memory_order_acquire)) return clock->Now();
    return static_cast<UnixTime>(std::time(nullptr));
}

ScopedClock::ScopedClock(const Clock& clock) : m_pPrevious(g_pClock.exchange(&clock)) {}

ScopedClock::~ScopedClock() { g_pClock.store(m_pPrevious); }

}  // namespace wexo
