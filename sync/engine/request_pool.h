#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace wexo {

// Threads that make requests beside the calling thread. Each keeps its own
// connection alive from one run to the next; they end with the pool.
class RequestPool {
public:
    // `threadStart` runs first on every thread the pool starts.
    RequestPool(std::size_t helpers, std::function<void()> threadStart);
    RequestPool(const RequestPool&) = delete;
    RequestPool& operator=(const RequestPool&) = delete;
    ~RequestPool();

    // Runs job(0) .. job(count - 1), each once, on the calling thread and
    // the helpers; returns when every one has run.
    void Run(std::size_t count, const std::function<void(std::size_t)>& job);

private:
    void Loop();
    // Takes the next index of the running job; false when none is left.
    bool Take(std::size_t& index);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void(std::size_t)>* m_job = nullptr;
    std::size_t m_nNext = 0;
    std::size_t m_nCount = 0;
    std::size_t m_nBusy = 0;  // helpers inside the running job
    std::uint64_t m_nRound = 0;
    bool m_bStop = false;
    std::function<void()> m_threadStart;
    std::vector<std::thread> m_threads;
};

}  // namespace wexo
