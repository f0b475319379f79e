/*
 * Implements the bounded session pool and reading integer cells. Acquire reuses an idle session or
 * counts a new one as out before opening it, so sessions never exceed the size; a failed open
 * gives that slot back. A Lease hands its session back in its destructor.
 */
#include "session_pool.h"

#include <charconv>

namespace wexo::server::sql {

// An empty or unparsable cell gives 0.
std::int64_t Rows::Int(std::size_t row, std::size_t column) const {
    const std::string& cell = Text(row, column);
    std::int64_t value = 0;
    std::from_chars(cell.data(), cell.data() + cell.size(), value);
    return value;
}

SessionPool::SessionPool(Opener open, int size)
    : m_open(std::move(open)), m_size(size < 1 ? 1 : size) {}

SessionPool::Lease::~Lease() {
    if (m_pPool && m_session) m_pPool->Return(std::move(m_session));
}

Result<SessionPool::Lease> SessionPool::Acquire() {
    std::unique_lock lock(m_mutex);
    m_returned.wait(lock, [&] { return !m_idle.empty() || m_out < m_size; });
    if (!m_idle.empty()) {
        std::unique_ptr<Session> session = std::move(m_idle.back());
        m_idle.pop_back();
        ++m_out;
        return Lease(this, std::move(session));
    }
    // The slot is counted before unlocking, so concurrent callers cannot overrun the size while
    // this one opens.
    ++m_out;
    lock.unlock();
    Result<std::unique_ptr<Session>> opened = m_open();
    if (!opened) {
        lock.lock();
        --m_out;
        m_returned.notify_one();
        return opened.error();
    }
    return Lease(this, std::move(opened.value()));
}

void SessionPool::Return(std::unique_ptr<Session> session) {
    std::lock_guard lock(m_mutex);
    --m_out;
    if (!session->Broken()) m_idle.push_back(std::move(session));
    m_returned.notify_one();
}

}  // namespace wexo::server::sql
