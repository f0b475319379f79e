#include "server/group_flush.h"

#include <algorithm>

namespace wexo::server {

std::uint64_t GroupFlush::Committed() {
    std::lock_guard lock(m_mutex);
    return ++m_nCommitted;
}

Result<void> GroupFlush::WaitFlushed(std::uint64_t ticket, const Flush& flush) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_nFlushed >= ticket) return {};
        if (!m_bFlushing) {
            // Every ticket handed out so far belongs to a commit that has
            // returned: this flush covers them all.
            const std::uint64_t covered = m_nCommitted;
            m_bFlushing = true;
            lock.unlock();
            Result<void> flushed = flush();
            lock.lock();
            m_bFlushing = false;
            ++m_nFlushes;
            if (flushed) m_nFlushed = std::max(m_nFlushed, covered);
            m_flushEnded.notify_all();
            if (!flushed) return flushed;
            continue;
        }
        m_flushEnded.wait(lock);
    }
}

std::uint64_t GroupFlush::Flushes() const {
    std::lock_guard lock(m_mutex);
    return m_nFlushes;
}

}  // namespace wexo::server
