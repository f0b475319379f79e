#include "sync/service_addresses.h"

#include <cstdlib>

namespace wexo {

namespace {

std::string Pick(const std::string& commandLine, const char* environment,
                 const std::string& setting) {
    if (!commandLine.empty()) return commandLine;
    if (const char* value = std::getenv(environment); value && *value) return value;
    if (!setting.empty()) return setting;
    return kDefaultServiceAddress;
}

}  // namespace

ServiceAddresses ResolveServiceAddresses(const ServiceAddresses& settings,
                                         const ServiceAddresses& commandLine) {
    return {Pick(commandLine.sApiBase, "WEXO_API_URL", settings.sApiBase),
            Pick(commandLine.sUpdateServer, "WEXO_UPDATE_URL", settings.sUpdateServer),
            Pick(commandLine.sAccountSite, "WEXO_ACCOUNT_URL", settings.sAccountSite)};
}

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
