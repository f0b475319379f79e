/*
 * Keeps the quick-add parsing switch as the string "1" or "0" under the local key. Only a stored
 * string "0" reads as off, so a missing value or any other value means on.
 */
#include "settings/quick_add_setting.h"

#include "settings/registry_file.h"
#include "settings/user_setting.h"

bool LoadQuickAddParsing() {
    const auto value = wexo::RegistryFile::Default().ReadValue(kLocalKey, kQuickAddParsingValue);
    return !(value && value->type == wexo::RegistryType::String && value->data == "0");
}

bool SaveQuickAddParsing(bool on) {
    return wexo::RegistryFile::Default().WriteValue(
               kLocalKey, kQuickAddParsingValue,
               wexo::RegistryValue{wexo::RegistryType::String, on ? "1" : "0"}) == WX_OK;
}
