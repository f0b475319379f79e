#pragma once

#include <string>
#include <string_view>

namespace wexo {

// The three remote parties: the API, the update server and the account web
// site (scheme, host and optional port; no trailing path needed).
struct ServiceAddresses {
    std::string sApiBase;
    std::string sUpdateServer;
    std::string sAccountSite;
};

// A local wexo-server.
inline constexpr const char* kDefaultServiceAddress = "https://127.0.0.1:8443";

// Each address, in this order of precedence: the command line's, the
// environment's (WEXO_API_URL, WEXO_UPDATE_URL, WEXO_ACCOUNT_URL), the
// setting's, the default. An empty text counts as not given. The update
// server and the account site not given anywhere follow the sync address
// (a self-hosted service serves both); the sync address defaults to
// kDefaultServiceAddress.
ServiceAddresses ResolveServiceAddresses(const ServiceAddresses& settings,
                                         const ServiceAddresses& commandLine);

// Reads one of --api-url=, --update-url=, --account-url= into the addresses;
// false when the argument is none of them.
bool TakeServiceAddressFlag(std::string_view argument, ServiceAddresses& commandLine);

// base + path with exactly one "/" between them ("/v1/tasks", "/register").
std::string ServiceUrl(std::string_view base, std::string_view path);

}  // namespace wexo
