/*
 * Spreads the indices of one job over the calling thread and a fixed set of helper threads. Run
 * publishes the job and a new round under the mutex, and every thread takes indices through Take
 * until none is left. Run returns only after the helpers inside the round have left it, and the
 * destructor stops and joins the helpers.
 */
#include "request_pool.h"

namespace wexo {

RequestPool::RequestPool(std::size_t helpers, std::function<void()> threadStart)
    : m_threadStart(std::move(threadStart)) {
    for (std::size_t i = 0; i < helpers; ++i) m_threads.emplace_back([this] { Loop(); });
}

RequestPool::~RequestPool() {
    {
        std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads) t.join();
}

bool RequestPool::Take(std::size_t& index) {
    if (!m_job || m_nNext >= m_nCount) return false;
    index = m_nNext++;
    return true;
}

void RequestPool::Run(std::size_t count, const std::function<void(std::size_t)>& job) {
    {
        std::lock_guard lock(m_mutex);
        m_job = &job;
        m_nNext = 0;
        m_nCount = count;
        ++m_nRound;
    }
    m_wake.notify_all();
    for (;;) {
        std::size_t index = 0;
        {
            std::lock_guard lock(m_mutex);
            if (!Take(index)) break;
        }
        job(index);
    }
    std::unique_lock lock(m_mutex);
    // Every index is taken by now, but the job is a reference to the caller's function, so Run
    // waits here until the last helper has finished its index.
    m_done.wait(lock, [this] { return m_nBusy == 0; });
    m_job = nullptr;
}

void RequestPool::Loop() {
    if (m_threadStart) m_threadStart();
    std::uint64_t seen = 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_bStop || (m_nRound != seen && m_job); });
        if (m_bStop) return;
        seen = m_nRound;
        ++m_nBusy;
        std::size_t index = 0;
        while (Take(index)) {
            const std::function<void(std::size_t)>& job = *m_job;
            // The lock is dropped while the job runs, so other threads can take indices meanwhile.
            lock.unlock();
            job(index);
            lock.lock();
        }
        if (--m_nBusy == 0) m_done.notify_all();
    }
}

}  // namespace wexo
