#pragma once

#include "server/result.h"
#include "server/storage.h"

namespace wexo::server {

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

    // Everything changed at or after `since` (everything for 0).
    Result<ChangeSet> Pull(const Account& account, UnixTime since);

    UserInfo Settings(const Account& account) const;

private:
    Storage& m_storage;
};

// Longest id, occurrence key and name the service keeps.
inline constexpr std::size_t kMaxKeyLength = 255;

}  // namespace wexo::server
