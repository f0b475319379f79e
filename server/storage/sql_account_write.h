#pragma once

#include <memory>

#include "server/storage.h"
#include "session_pool.h"

namespace wexo::server::sql {

// A write transaction already begun on the leased session, with its stamp.
std::unique_ptr<AccountWrite> MakeAccountWrite(SessionPool::Lease lease, AccountId account,
                                               UnixTime stamp);

}  // namespace wexo::server::sql
