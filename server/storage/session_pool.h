#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "server/result.h"
#include "sql_session.h"

namespace wexo::server::sql {

// Hands out at most `size` sessions; a caller waits while all are in use.
// Sessions are opened on demand and a broken one is dropped on return.
class SessionPool {
public:
    using Opener = std::function<Result<std::unique_ptr<Session>>()>;

    SessionPool(Opener open, int size);

    class Lease {
    public:
        Lease(SessionPool* pool, std::unique_ptr<Session> session)
            : m_pPool(pool), m_session(std::move(session)) {}
        Lease(Lease&& other) noexcept = default;
        Lease& operator=(Lease&&) = delete;
        ~Lease();

        Session& operator*() { return *m_session; }
        Session* operator->() { return m_session.get(); }

    private:
        SessionPool* m_pPool;
        std::unique_ptr<Session> m_session;
    };

    Result<Lease> Acquire();

private:
    void Return(std::unique_ptr<Session> session);

    Opener m_open;
    int m_size;
    int m_out = 0;
    std::vector<std::unique_ptr<Session>> m_idle;
    std::mutex m_mutex;
    std::condition_variable m_returned;
};

}  // namespace wexo::server::sql
