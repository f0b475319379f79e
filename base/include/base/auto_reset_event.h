#pragma once

#include <condition_variable>
#include <mutex>

namespace wexo {

// Set wakes one waiter; sets while nobody waits leave the event set once,
// however many there were.
class AutoResetEvent {
public:
    void Set() {
        {
            std::lock_guard lock(m_mutex);
            m_bSet = true;
        }
        m_cv.notify_one();
    }

    // Waits until set or until stop() is true (checked whenever woken).
    // Returns true when the event was taken, false when stop() ended the wait.
    template <typename StopFn>
    bool Wait(StopFn stop) {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [&] { return m_bSet || stop(); });
        if (!m_bSet) return false;
        m_bSet = false;
        return true;
    }

    // Wakes waiters so that they look at their stop condition (make it true
    // first). Taking the mutex orders this after a waiter's last check.
    void Interrupt() {
        { std::lock_guard lock(m_mutex); }
        m_cv.notify_all();
    }

    bool IsSet() const {
        std::lock_guard lock(m_mutex);
        return m_bSet;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bSet = false;
};

}  // namespace wexo
