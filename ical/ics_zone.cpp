/*
 * Finds the machine's time zone name among libical's built-in zones. It tries TZ first, with a
 * leading ':' and any path up to "zoneinfo/" dropped, then the first line of /etc/timezone, then
 * the target of the /etc/localtime link. A name libical does not know gives empty.
 */
#include <libical/ical.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ical/ics.h"

namespace wexo {

namespace {

std::string AfterZoneinfo(const std::string& path) {
    const std::string marker = "zoneinfo/";
    const std::size_t at = path.rfind(marker);
    return at == std::string::npos ? path : path.substr(at + marker.size());
}

bool Known(const std::string& name) {
    return !name.empty() && name[0] != '/' &&
           icaltimezone_get_builtin_timezone(name.c_str()) != nullptr;
}

}  // namespace

std::string LocalZoneName() {
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        std::string name = tz[0] == ':' ? tz + 1 : tz;
        name = AfterZoneinfo(name);
        // A TZ that is set but unknown gives empty at once, without looking at the files.
        return Known(name) ? name : "";
    }
    std::ifstream file("/etc/timezone");
    std::string name;
    if (file && std::getline(file, name) && Known(name)) return name;
    std::error_code ec;
    const std::filesystem::path link = std::filesystem::read_symlink("/etc/localtime", ec);
    if (!ec && Known(AfterZoneinfo(link.string()))) return AfterZoneinfo(link.string());
    return "";
}

}  // namespace wexo
