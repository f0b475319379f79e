/*
 * Builds the user agent and the request header lines, including basic authorization from the
 * context's providers.
 */
#include <sys/utsname.h>

#include "base/base64.h"
#include "sync/http_client.h"

namespace wexo {

std::string UserAgent(const std::string& version) {
    // Kept when uname fails, giving for example "Wexo/0.9.0 (Linux)".
    std::string system = "Linux";
    utsname name{};
    if (uname(&name) == 0) system = std::string(name.sysname) + " " + name.release;
    return "Wexo/" + version + " (" + system + ")";
}

int HttpClient::BuildRequestHeaders(std::vector<std::string>& headers) const {
    headers.clear();
    headers.push_back("Content-Type: application/json;charset=utf-8");
    headers.push_back("User-Agent: " + UserAgent(m_context.sVersion));
    const std::string account = m_context.account ? m_context.account() : std::string();
    // The account is checked before the password provider runs, so a missing account never
    // triggers a password prompt. The first two lines remain in headers when 0 is returned.
    if (account.empty()) return 0;
    const std::string password = m_context.password ? m_context.password() : std::string();
    if (password.empty()) return 0;
    headers.push_back("Authorization:Basic " + Base64Encode(account + ":" + password, false));
    return 200;
}

}  // namespace wexo
