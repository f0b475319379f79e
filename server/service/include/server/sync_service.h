#pragma once

#include "server/result.h"
#include "server/storage.h"

namespace wexo::server {

// What became of a task posted on a base revision.
struct TaskPushOutcome {
    bool bStored = false;
    std::int64_t nRevision = 0;  // stored: its new revision; else the held copy's
    StoredTask current;          // not stored: the newer copy the service holds
};

// The account's data: what devices post and what they pull. Every change is
// stamped with this service's clock.
class SyncService {
public:
    explicit SyncService(Storage& storage) : m_storage(storage) {}

    Result<void> PostProject(const Account& account, const ProjectRecord& project);
    Result<void> PostContext(const Account& account, const ContextRecord& context);
    // Stores the task under (id, repeat_no) and creates the projects,
    // contexts, tags and contacts it names that the account lacks.
    Result<void> PostTask(const Account& account, const StoredTask& task);
    // The same for a device that says which revision of the task its changes
    // started from (`base`, 0 for none): when the service holds another
    // revision, nothing is stored and the outcome carries the held copy, so
    // that the device merges its changes into it and posts again. A task the
    // service does not hold is stored whatever the base.
    Result<TaskPushOutcome> PostTaskOnBase(const Account& account, const StoredTask& task,
                                           std::int64_t base);

    // Everything changed at or after `since` (everything for 0).
    Result<ChangeSet> Pull(const Account& account, UnixTime since);

    UserInfo Settings(const Account& account) const;

private:
    Result<TaskPushOutcome> StoreTask(const Account& account, const StoredTask& task,
                                      const std::int64_t* base);

    Storage& m_storage;
};

// Longest id, occurrence key and name the service keeps.
inline constexpr std::size_t kMaxKeyLength = 255;

}  // namespace wexo::server
