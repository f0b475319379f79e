/*
 * Builds the three about-dialog addresses. Each one is a string setting read under the service's
 * registry key when present and non-empty; otherwise it is the account site's service URL with a
 * fixed path.
 */
#include "setup/about_links.h"

#include "settings/registry_file.h"
#include "sync/service_addresses.h"

namespace {

constexpr const char* kServiceKey = "Software\\Fennlight\\WexoService\\";

std::string Setting(const wexo::RegistryFile& registry, const char* name,
                    const std::string& fallback) {
    const auto value = registry.ReadValue(kServiceKey, name);
    // A value of another type, or an empty string, counts as unset, so the fallback is returned.
    if (value && value->type == wexo::RegistryType::String && !value->data.empty())
        return value->data;
    return fallback;
}

}  // namespace

AboutLinks LoadAboutLinks(const std::string& accountSite) {
    const wexo::RegistryFile registry = wexo::RegistryFile::Default();
    AboutLinks links;
    links.sWebsite = Setting(registry, "WebsiteUrl", wexo::ServiceUrl(accountSite, "/"));
    links.sBlog = Setting(registry, "BlogUrl", wexo::ServiceUrl(accountSite, "/blog"));
    links.sForum = Setting(registry, "ForumUrl", wexo::ServiceUrl(accountSite, "/forum"));
    return links;
}
