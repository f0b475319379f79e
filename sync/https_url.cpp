/*
 * Converts any http or https URL to https with curl's URL parser. Host, path, query and a written
 * port are kept; user name, password and fragment are dropped.
 */
#include <curl/curl.h>

#include <memory>
#include <string_view>

#include "sync/http_client.h"

namespace wexo {

namespace {

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

}  // namespace

bool MakeHttpsUrl(const std::string& url, std::string& https) {
    const std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
    if (!u) return false;
    // CURLU_NON_SUPPORT_SCHEME lets any scheme parse, so the check below decides. A text without a
    // scheme fails, since no default scheme is given.
    if (curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return false;
    char* scheme = nullptr;
    if (curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return false;
    const std::string_view s(scheme);
    const bool web = s == "http" || s == "https";
    curl_free(scheme);
    if (!web) return false;
    // Setting the scheme keeps a port written in the URL; without one the
    // default of https (443) applies.
    if (curl_url_set(u.get(), CURLUPART_SCHEME, "https", 0) != CURLUE_OK ||
        curl_url_set(u.get(), CURLUPART_USER, nullptr, 0) != CURLUE_OK ||
        curl_url_set(u.get(), CURLUPART_PASSWORD, nullptr, 0) != CURLUE_OK ||
        curl_url_set(u.get(), CURLUPART_FRAGMENT, nullptr, 0) != CURLUE_OK)
        return false;
    char* out = nullptr;
    if (curl_url_get(u.get(), CURLUPART_URL, &out, CURLU_NO_DEFAULT_PORT) != CURLUE_OK)
        return false;
    https = out;
    curl_free(out);
    return true;
}

}  // namespace wexo
