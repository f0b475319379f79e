/*
 * Resolves the sync, update and account addresses, each by the first non-empty source in this
 * order: the command line, an environment variable, the settings, then a fallback. It also parses
 * the three address flags and joins a base address to a path with exactly one slash between them.
 */
#include "sync/service_addresses.h"

#include <cstdlib>

namespace wexo {

namespace {

std::string Pick(const std::string& commandLine, const char* environment,
                 const std::string& setting, const std::string& fallback) {
    // An environment variable that is set but empty counts as not given, the same as empty
    // settings.
    if (!commandLine.empty()) return commandLine;
    if (const char* value = std::getenv(environment); value && *value) return value;
    if (!setting.empty()) return setting;
    return fallback;
}

}  // namespace

ServiceAddresses ResolveServiceAddresses(const ServiceAddresses& settings,
                                         const ServiceAddresses& commandLine) {
    // A service of one's own serves its updates and account pages too:
    // where only the sync address is given, the other two follow it.
    const std::string api =
        Pick(commandLine.sApiBase, "WEXO_API_URL", settings.sApiBase, kDefaultServiceAddress);
    return {api, Pick(commandLine.sUpdateServer, "WEXO_UPDATE_URL", settings.sUpdateServer, api),
            Pick(commandLine.sAccountSite, "WEXO_ACCOUNT_URL", settings.sAccountSite, api)};
}

// Matches by prefix and returns false for any other argument. A bare "--api-url=" stores an empty
// string, which Pick later treats as not given.
bool TakeServiceAddressFlag(std::string_view argument, ServiceAddresses& commandLine) {
    const std::pair<std::string_view, std::string ServiceAddresses::*> flags[] = {
        {"--api-url=", &ServiceAddresses::sApiBase},
        {"--update-url=", &ServiceAddresses::sUpdateServer},
        {"--account-url=", &ServiceAddresses::sAccountSite},
    };
    for (const auto& [flag, member] : flags) {
        if (argument.substr(0, flag.size()) == flag) {
            commandLine.*member = std::string(argument.substr(flag.size()));
            return true;
        }
    }
    return false;
}

std::string ServiceUrl(std::string_view base, std::string_view path) {
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    std::string url(base);
    url += '/';
    url += path;
    return url;
}

}  // namespace wexo
