#pragma once

#include <json/value.h>

#include "store/records.h"

namespace wexo {

// The answer of GET /v1/settings. Missing members, null and wrong types give
// the empty text and 0; the birthday fields are always 0.
UserInfo ReadUserSettings(const Json::Value& answer);

// The same object as the service writes it.
Json::Value UserSettingsToValue(const UserInfo& info);

}  // namespace wexo
