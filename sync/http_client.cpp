/*
 * Sends blocking HTTPS GET and POST requests through a curl handle kept per thread. The public
 * HttpGet and HttpPost overloads only fill a Request that says where the answer goes. Perform then
 * builds the headers, turns the URL into https, resets and configures the handle, and runs the
 * transfer in a loop that repeats while a proxy answers 407 and credentials are supplied. OnBody
 * and OnHeader receive the answer through a Transfer record that lives on Perform's stack for that
 * one call. Accepted proxy credentials are kept per proxy name under m_mutex, and trust setup is
 * cached in function statics for the whole process.
 */
#include "sync/http_client.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>

#include "curl_handle.h"
#include "download_file.h"
#include "sync/net_status.h"

namespace wexo {

// Describes where one request's answer goes. The public methods set at most one of memory and
// file, and a POST sets neither. All pointers belong to the caller and must stay valid until
// Perform returns.
struct HttpClient::Request {
    bool bPost = false;
    std::string url;
    const std::string* postBody = nullptr;
    std::string* memory = nullptr;  // GET body on 200
    DownloadFile* file = nullptr;   // or the download
    std::string* responseHeaders = nullptr;
    const RequestExtras* extras = nullptr;
};

namespace {

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// State shared by OnBody and OnHeader during one curl_easy_perform. It lets Perform tell a body
// that could not be stored (bSinkFailed) apart from a network failure.
struct Transfer {
    CURL* curl = nullptr;
    std::string* memory = nullptr;
    DownloadFile* file = nullptr;
    std::string* anyBody = nullptr;  // kept whatever the status
    std::size_t nSpare = 0;
    // Set on the first 200 body chunk, so the reservation is tried at most once per Transfer.
    bool bReserved = false;
    std::string headers;
    bool bSinkFailed = false;
};

long ResponseCode(CURL* curl) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

// Returning fewer bytes than curl handed over makes curl abort the transfer with a write error;
// only a failed file write returns 0 here.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // With answerBody set, every status's body goes there and nothing reaches memory or file.
    if (t->anyBody) {
        t->anyBody->append(data, bytes);
        return bytes;
    }
    // Only a 200 answer's body is kept; others are read and dropped so that
    // the connection stays usable.
    if (ResponseCode(t->curl) != 200) return bytes;
    if (t->memory && !t->bReserved) {
        // One allocation of the announced size: a large answer is not copied
        // while it grows. What a peer announces is not trusted beyond reason.
        constexpr curl_off_t kMostReserved = curl_off_t{1} << 30;
        t->bReserved = true;
        curl_off_t length = -1;
        if (curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
            length > 0 && length <= kMostReserved && t->memory->empty()) {
            try {
                // reserve can throw for a size the allocator refuses; the append below still works
                // without it.
                t->memory->reserve(static_cast<size_t>(length) + t->nSpare);
            } catch (const std::exception&) {
                // Grown as it comes instead.
            }
        }
    }
    if (t->file) {
        if (!t->file->Write(data, bytes)) {
            t->bSinkFailed = true;
            return 0;
        }
    } else if (t->memory) {
        t->memory->append(data, bytes);
    }
    return bytes;
}

// curl calls this once per header line, including the lines of interim and redirect responses. A
// line starting with "HTTP/" begins a new response, so only the final response's block is left in
// headers.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    if (line.substr(0, 5) == "HTTP/") t->headers.clear();
    t->headers.append(line);
    return size * count;
}

// Returns nullopt only when the file cannot be opened.
std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The system's authorities beside an extra file. Where the system has a
// hashed folder of them, the extra file is curl's CA file and the folder its
// CA path: a handshake reads the small file and looks the system's up by
// hash, instead of parsing the whole bundle. Elsewhere the bundle and the
// file are joined into one text, read once per process. curl compares both
// when it reuses a connection, so one made under another trust is not.
bool ApplyTrust(CURL* curl, const std::string& extraCaFile) {
    // With no extra file, curl's default trust is left as the reset handle has it.
    if (extraCaFile.empty()) return true;
    // An unreadable extra file fails the request, so it is never silently ignored.
    if (::access(extraCaFile.c_str(), R_OK) != 0) return false;
    // Initialised once per process, thread-safely, from the CAPATH of the handle used in the first
    // call that gets this far.
    static const std::string systemFolder = [curl] {
        char* folder = nullptr;
        std::error_code ec;
        if (curl_easy_getinfo(curl, CURLINFO_CAPATH, &folder) == CURLE_OK && folder &&
            std::filesystem::is_directory(folder, ec))
            return std::string(folder);
        return std::string();
    }();
    if (!systemFolder.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, extraCaFile.c_str());
        curl_easy_setopt(curl, CURLOPT_CAPATH, systemFolder.c_str());
        return true;
    }
    // Keyed by the extra file's path: each path is read and joined once, and the text is kept for
    // the life of the process.
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const std::string>> joined;
    std::shared_ptr<const std::string> pem;
    {
        std::lock_guard lock(mutex);
        auto& slot = joined[extraCaFile];
        if (!slot) {
            std::optional<std::string> extra = ReadWholeFile(extraCaFile);
            // The slot stays empty, so a later request tries to read the file again.
            if (!extra) return false;
            std::string text;
            char* system = nullptr;
            if (curl_easy_getinfo(curl, CURLINFO_CAINFO, &system) == CURLE_OK && system) {
                if (std::optional<std::string> bundle = ReadWholeFile(system))
                    text = std::move(*bundle);
            }
            // The newline keeps the bundle's last line and the extra file's first line apart.
            // Without a system bundle, the text is just "\n" plus the extra file.
            text += "\n";
            text += *extra;
            slot = std::make_shared<const std::string>(std::move(text));
        }
        pem = slot;
    }
    // CURL_BLOB_NOCOPY makes curl read this memory directly. The map still holds the string after
    // the local pem goes away, so the memory stays valid.
    curl_blob blob{const_cast<char*>(pem->data()), pem->size(), CURL_BLOB_NOCOPY};
    curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
    return true;
}

// Returns the first variable that is set and non-empty, or an empty string if none is.
std::string FirstEnvironment(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (const char* value = std::getenv(name); value && *value) return value;
    }
    return {};
}

// bValid is false only in mode 2 without a host. An empty sName, as with a direct connection or no
// proxy variable, is itself the key for cached credentials.
struct ProxyChoice {
    bool bValid = true;
    std::string sName;  // for the credentials question and their cache
};

ProxyChoice ApplyProxy(CURL* curl, const ConnectionSettings& settings) {
    ProxyChoice choice;
    // An empty CURLOPT_PROXY turns off every proxy, the environment's included.
    if (settings.nProxyMode == 1) {
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
    } else if (settings.nProxyMode == 2) {
        if (settings.sProxyHost.empty()) return {false, {}};
        std::string host = settings.sProxyHost;
        // A bare IPv6 address gets brackets so the port can follow. For example, host fe80::1 with
        // port 3128 gives "[fe80::1]:3128".
        if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
        choice.sName = settings.sProxyPort.empty() ? host : host + ":" + settings.sProxyPort;
        curl_easy_setopt(curl, CURLOPT_PROXY, ("http://" + choice.sName).c_str());
        // The named proxy is used for every address.
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
    } else {
        // Mode 0 sets no proxy option and leaves curl to its own environment lookup. The name is
        // read here only to key credentials.
        choice.sName = FirstEnvironment({"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"});
    }
    return choice;
}

// curl_slist_append returns the list's head, which is new only for the first line. On failure the
// list built so far is freed by Slist and null is returned; an empty input also yields null.
Slist HeaderList(const std::vector<std::string>& lines) {
    Slist list;
    for (const std::string& line : lines) {
        curl_slist* next = curl_slist_append(list.get(), line.c_str());
        if (!next) return nullptr;
        (void)list.release();  // the same list, one line longer
        list.reset(next);
    }
    return list;
}

// A non-zero return makes curl end the transfer with CURLE_ABORTED_BY_CALLBACK.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancelled = static_cast<const std::function<bool()>*>(user);
    return (*cancelled)() ? 1 : 0;
}

// Records the transport error for this thread and returns 0, the "no status" result every caller
// checks.
int Fail(int code, std::string text) {
    SetLastTransportError(code, std::move(text));
    return 0;
}

}  // namespace

HttpClient::HttpClient(HttpContext context) : m_context(std::move(context)) {}

// Requests of several threads that meet the proxy's question ask it one at
// a time; credentials another request had accepted meanwhile are taken
// without asking.
bool HttpClient::AskProxyCredentials(const std::string& proxy, int attempt, bool tried,
                                     ProxyCredentials& credentials) {
    // Holding m_proxyQuestion while asking means other threads wait. They then find any
    // credentials accepted meanwhile in the cache. Cached credentials are taken when this request
    // has none yet, or when they differ from the ones just refused. Otherwise the context's
    // callback decides, and a missing callback gives up.
    std::lock_guard question(m_proxyQuestion);
    ProxyCredentials accepted;
    if (CachedProxyCredentials(proxy, accepted) && (!tried || accepted.sUser != credentials.sUser ||
                                                    accepted.sPassword != credentials.sPassword)) {
        credentials = accepted;
        return true;
    }
    return m_context.proxyCredentials && m_context.proxyCredentials(proxy, attempt, credentials);
}

bool HttpClient::CachedProxyCredentials(const std::string& proxy, ProxyCredentials& out) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_proxyCredentials.find(proxy);
    if (it == m_proxyCredentials.end()) return false;
    out = it->second;
    return true;
}

void HttpClient::RememberProxyCredentials(const std::string& proxy,
                                          const ProxyCredentials& credentials) {
    std::lock_guard lock(m_mutex);
    m_proxyCredentials[proxy] = credentials;
}

int HttpClient::HttpGet(const std::string& url, std::string& body, const char* downloadName) {
    // When downloading to a file, body stays empty.
    body.clear();
    Request request;
    request.url = url;
    if (!downloadName) {
        request.memory = &body;
        return Perform(request);
    }
    if (!DownloadFile::IsPlainName(downloadName) || m_context.sDownloadDir.empty())
        return Fail(0, "download name or folder not usable");
    DownloadFile file(m_context.sDownloadDir, downloadName);
    request.file = &file;
    const int status = Perform(request);
    // g_bUpdatePending is set only for a 200 whose file was completely put in place.
    if (status == 200 && file.Commit()) g_bUpdatePending.store(1);
    return status;
}

int HttpClient::HttpGet(const std::string& url, std::string& body, const RequestExtras& extras) {
    body.clear();
    Request request;
    request.url = url;
    request.memory = &body;
    request.extras = &extras;
    // Cleared first, so the caller sees only this request's answer.
    if (extras.answerBody) extras.answerBody->clear();
    return Perform(request);
}

int HttpClient::HttpPost(const std::string& url, const std::string& body,
                         const RequestExtras& extras) {
    Request request;
    request.bPost = true;
    request.url = url;
    request.postBody = &body;
    request.extras = &extras;
    if (extras.answerBody) extras.answerBody->clear();
    return Perform(request);
}

int HttpClient::HttpPost(const std::string& url, const std::string& body,
                         std::string* responseHeaders) {
    if (responseHeaders) responseHeaders->clear();
    Request request;
    request.bPost = true;
    request.url = url;
    request.postBody = &body;
    request.responseHeaders = responseHeaders;
    return Perform(request);
}

int HttpClient::Perform(const Request& request) {
    std::vector<std::string> headerLines;
    // Headers come first: they call the account and password providers, which may prompt the user,
    // and nothing touches the network without them.
    if (BuildRequestHeaders(headerLines) != 200) return Fail(0, "no account or password");
    std::string url;
    if (!MakeHttpsUrl(request.url, url)) return Fail(0, "not an http or https address");
    CURL* curl = ThreadCurlHandle();
    if (!curl) return Fail(0, "network library not available");

    // The per-thread handle keeps the previous request's options; resetting clears them but keeps
    // its live connections.
    curl_easy_reset(curl);
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Limiting redirects to https as well means a redirect cannot lead to plain http.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // No signals are used for timeouts, as several threads run requests at once.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);

    if (!ApplyTrust(curl, m_context.sExtraCaFile)) return Fail(0, "extra CA file cannot be read");

    const long timeoutMs = static_cast<long>(m_context.timeout.count());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    // Like a receive time-out: give up when no byte moved for that long.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Rounds milliseconds up to whole seconds, at least 1. For example, 1500 ms gives
    // (1500+999)/1000 = 2 s, and 0 ms gives 1 s.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, (timeoutMs + 999) / 1000));

    // Read afresh for each request, so a change of proxy settings applies to the next request.
    const ConnectionSettings connection =
        m_context.connection ? m_context.connection() : ConnectionSettings();
    const ProxyChoice proxy = ApplyProxy(curl, connection);
    if (!proxy.bValid) return Fail(0, "no proxy host");
    // Keeps the proxy's CONNECT answer out of OnHeader, so headers holds only the server's.
    curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

    if (request.extras)
        headerLines.insert(headerLines.end(), request.extras->vHeaders.begin(),
                           request.extras->vHeaders.end());
    // An empty "Expect:" stops curl from waiting for a 100-continue before sending a POST body. It
    // also keeps the header list non-empty.
    headerLines.push_back("Expect:");
    const Slist headers = HeaderList(headerLines);
    if (!headers) return Fail(0, "out of memory");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());

    Transfer transfer;
    transfer.curl = curl;
    transfer.memory = request.memory;
    transfer.file = request.file;
    if (request.extras) {
        transfer.anyBody = request.extras->answerBody;
        transfer.nSpare = request.extras->nSpareCapacity;
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    if (m_context.cancelled) {
        // Checked once before any network use; the progress callback below covers the rest of the
        // transfer.
        if (m_context.cancelled()) return Fail(CURLE_ABORTED_BY_CALLBACK, "cancelled");
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
        // curl gets a pointer to the member std::function, so this client must outlive the
        // request.
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &m_context.cancelled);
    }

    if (request.bPost) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // curl reads the caller's body in place, so it must stay unchanged until Perform returns.
        // An empty body is sent with size 0.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.postBody->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.postBody->size()));
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        // Only GETs follow redirects, up to 5.
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    }

    ProxyCredentials credentials;
    bool withCredentials = CachedProxyCredentials(proxy.sName, credentials);
    // Each 407 answer leads to a question; the loop ends when credentials are refused or an answer
    // other than 407 arrives.
    for (int attempt = 1;; ++attempt) {
        if (withCredentials) {
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, credentials.sUser.c_str());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, credentials.sPassword.c_str());
            curl_easy_setopt(curl, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
        }
        errorText[0] = '\0';
        const CURLcode rc = curl_easy_perform(curl);
        long connectCode = 0;
        // connectCode is the proxy's answer to the CONNECT tunnel request. status covers a 407
        // reported as the response itself.
        curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &connectCode);
        const long status = ResponseCode(curl);
        if (connectCode == 407 || status == 407) {
            if (!AskProxyCredentials(proxy.sName, attempt, withCredentials, credentials))
                return Fail(rc, "proxy credentials refused");
            withCredentials = true;
            // The refused attempt's partial output is dropped before the retry.
            transfer.headers.clear();
            if (transfer.anyBody) transfer.anyBody->clear();
            if (request.memory) request.memory->clear();
            if (request.file) request.file->Discard();
            continue;
        }
        if (rc != CURLE_OK) {
            if (transfer.anyBody) transfer.anyBody->clear();
            if (request.memory) request.memory->clear();
            if (request.file) request.file->Discard();
            // The answer came, but its body could not be stored.
            if (transfer.bSinkFailed && status != 0) {
                SetLastTransportError(0, {});
                return static_cast<int>(status);
            }
            // curl's detailed text is preferred over the generic text for the code.
            return Fail(rc, errorText[0] ? errorText : curl_easy_strerror(rc));
        }
        // Credentials are remembered only once a transfer completes with an answer other than 407.
        if (withCredentials) RememberProxyCredentials(proxy.sName, credentials);
        if (status == 200 && request.responseHeaders) *request.responseHeaders = transfer.headers;
        if (status != 200 && request.file) request.file->Discard();
        SetLastTransportError(0, {});
        return static_cast<int>(status);
    }
}

}  // namespace wexo
