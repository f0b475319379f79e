#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "server/storage.h"
#include "wire/update_offer.h"

namespace wexo::server {

// {"server_time": ..., "resources": {"projects": {"entries": [...]}, ...}}
// written entry by entry, so a large answer never exists twice in memory.
std::string WriteSyncAnswer(const ChangeSet& changes, bool withRevisions = false);

// One task as an entry of the sync answer, with its "revision".
std::string WriteTaskEntry(const StoredTask& task);

// {"revision": N}
std::string WriteRevisionAnswer(std::int64_t revision);

std::string WriteSettingsAnswer(const UserInfo& info);

// {"update_url", "version", "sha256", "signature"}; only "update_url", with
// the empty text, when there is nothing newer.
std::string WriteUpdateAnswer(const UpdateOffer& offer);

// {"error": message}
std::string WriteErrorAnswer(std::string_view message);

}  // namespace wexo::server
