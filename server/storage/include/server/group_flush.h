#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "server/result.h"

namespace wexo::server {

// Commits that share their flush to the disk. A write commits without
// waiting for the disk, takes a ticket, and waits until a flush that began
// after its commit has ended; only then is it acknowledged. One waiter at a
// time runs the flush while the others wait, and every commit made while a
// flush runs is covered by the next one: many concurrent writes cost one
// flush instead of one each.
class GroupFlush {
public:
    using Flush = std::function<Result<void>()>;

    // Call right after the commit returned.
    std::uint64_t Committed();

    // Returns once the commit of `ticket` is on the disk. `flush` puts
    // everything committed so far on the disk; it runs on this thread when
    // this caller leads the next flush. A failed flush is this caller's
    // failure; the ones still waiting try again with a flush of their own.
    Result<void> WaitFlushed(std::uint64_t ticket, const Flush& flush);

    // How many flushes have run.
    std::uint64_t Flushes() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_flushEnded;
    std::uint64_t m_nCommitted = 0;  // the last ticket handed out
    std::uint64_t m_nFlushed = 0;    // every ticket up to this one is on the disk
    bool m_bFlushing = false;
    std::uint64_t m_nFlushes = 0;
};

}  // namespace wexo::server
