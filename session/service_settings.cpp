/*
 * Reads and writes the service connection settings as string values under one registry-file key
 * outside the product key. The timeout is read as a number of seconds but is never written back.
 */
#include "session/service_settings.h"

#include <cstdlib>

#include "settings/registry_file.h"

namespace wexo {

namespace {

// Outside the product key, which a logout deletes: the address of a
// self-hosted service is not the account's business.
constexpr const char* kServiceKey = "Software\\Fennlight\\WexoService\\";

std::string ReadString(const RegistryFile& registry, const char* name) {
    auto value = registry.ReadValue(kServiceKey, name);
    // A value that is missing or not a string reads as empty.
    return value && value->type == RegistryType::String ? value->data : std::string();
}

bool WriteString(RegistryFile& registry, const char* name, const std::string& text) {
    if (text.empty()) {
        WxResult r = registry.DeleteValue(kServiceKey, name);
        // Deleting a value that does not exist (ENOENT) counts as success, so saving an empty
        // field succeeds whether or not the value was present.
        return r == WX_OK || r == ENOENT;
    }
    return registry.WriteValue(kServiceKey, name, RegistryValue{RegistryType::String, text}) == WX_OK;
}

}  // namespace

ServiceSettings LoadServiceSettings() {
    const RegistryFile registry = RegistryFile::Default();
    ServiceSettings s;
    s.addresses.sApiBase = ReadString(registry, "ApiUrl");
    s.addresses.sUpdateServer = ReadString(registry, "UpdateUrl");
    s.addresses.sAccountSite = ReadString(registry, "AccountUrl");
    s.sExtraCaFile = ReadString(registry, "CaFile");
    s.sUpdateKey = ReadString(registry, "UpdateKey");
    const std::string timeout = ReadString(registry, "HttpTimeoutSeconds");
    // A value that is missing, non-numeric or not positive keeps the 60-second default; "90" gives
    // 90 seconds.
    if (long seconds = std::strtol(timeout.c_str(), nullptr, 10); seconds > 0) s.timeout = std::chrono::seconds(seconds);
    return s;
}

bool SaveServiceSettings(const ServiceSettings& s) {
    RegistryFile registry = RegistryFile::Default();
    // Every field is written even after an earlier write fails; the result is false if any write
    // failed.
    bool ok = WriteString(registry, "ApiUrl", s.addresses.sApiBase);
    ok = WriteString(registry, "UpdateUrl", s.addresses.sUpdateServer) && ok;
    ok = WriteString(registry, "AccountUrl", s.addresses.sAccountSite) && ok;
    ok = WriteString(registry, "CaFile", s.sExtraCaFile) && ok;
    ok = WriteString(registry, "UpdateKey", s.sUpdateKey) && ok;
    return ok;
}

}  // namespace wexo
