#pragma once

#include <chrono>
#include <string>

#include "sync/service_addresses.h"

namespace wexo {

// Where the service lives and how it is reached: string values "ApiUrl",
// "UpdateUrl", "AccountUrl", "CaFile", "HttpTimeoutSeconds" and "UpdateKey"
// of the key "Software\Fennlight\WexoService", which survives a logout.
// Empty when not set.
struct ServiceSettings {
    ServiceAddresses addresses;
    std::string sExtraCaFile;
    // The public key (Base64 Ed25519) that new versions must be signed with;
    // empty: the project's release key.
    std::string sUpdateKey;
    std::chrono::seconds timeout{60};
};

ServiceSettings LoadServiceSettings();
// Writes the non-empty fields (an empty one removes its value).
bool SaveServiceSettings(const ServiceSettings& settings);

}  // namespace wexo
