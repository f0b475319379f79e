#pragma once

#include <string_view>

#include "server/result.h"
#include "server/storage.h"

namespace wexo::server {

// The bodies devices post, read strictly: kInvalid, with the reason, for a
// body that is not a JSON object, lacks its key members, or has a known
// member of the wrong type (a time must be a wire time or null). Unknown
// members are ignored. Texts with invalid UTF-8 have it replaced, as every
// reader of the format does; an id with it, or any text with a NUL, is
// refused.
Result<ProjectRecord> ReadProjectBody(std::string_view body);
Result<ContextRecord> ReadContextBody(std::string_view body);
Result<StoredTask> ReadTaskBody(std::string_view body);

}  // namespace wexo::server
