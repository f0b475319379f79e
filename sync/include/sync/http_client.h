#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace wexo {

// How requests reach the network, read afresh for every request.
struct ConnectionSettings {
    int nProxyMode =
        0;  // 0: the system's (proxy environment variables), 1: direct, 2: the proxy below
    std::string sProxyHost;
    std::string sProxyPort;
};

struct ProxyCredentials {
    std::string sUser;
    std::string sPassword;
};

// Everything the client reads, given by the one place that wires a session.
// The providers are called on the requesting thread, once per request.
struct HttpContext {
    std::function<std::string()> account;   // UTF-8; empty: nothing is sent
    std::function<std::string()> password;  // may ask the user again; empty: nothing is sent
    std::function<ConnectionSettings()> connection;
    // The proxy asked for credentials (407). `attempt` counts the questions
    // within one request, from 1. Return false to give up the request.
    std::function<bool(const std::string& proxy, int attempt, ProxyCredentials& credentials)>
        proxyCredentials;
    std::string sVersion = "0.9.0";
    // A PEM file of further certificate authorities trusted besides the
    // system's, for a self-hosted service with its own CA.
    std::string sExtraCaFile;
    // Connecting (TLS handshake included) and every wait for data.
    std::chrono::milliseconds timeout{60000};
    // Where HttpGet puts a download (the program's folder).
    std::string sDownloadDir;
    // Asked while a request runs (about once a second, and at its start);
    // true ends the request at once, as one that got no answer.
    std::function<bool()> cancelled;
};

// What a request carries besides the usual, and what it keeps of the answer.
struct RequestExtras {
    // Further header lines ("Name: value").
    std::vector<std::string> vHeaders;
    // The answer's body, whatever its status (a POST's body is otherwise
    // dropped, a GET keeps only a 200's).
    std::string* answerBody = nullptr;
    // Room kept after a GET's body, reserved once its length is announced.
    std::size_t nSpareCapacity = 0;
};

// Blocking HTTPS requests with basic authentication. The scheme is always
// HTTPS, certificates and host names are verified, and the port written in
// the URL is used (443 when none). One connection per thread is kept alive
// across requests; several threads may request at once. The trusted
// certificate authorities are read once per process. Nothing is logged.
class HttpClient {
public:
    explicit HttpClient(HttpContext context);

    // GET. On status 200 the body goes to `body`, or, with a download name
    // (a plain file name), to that file in the download folder: written
    // beside it under a temporary name and renamed into place only when
    // complete, which also sets g_bUpdatePending. Returns the HTTP status,
    // or 0 when none was obtained, the answer was cut short, or nothing
    // could be sent (no account or password, a URL that is not http(s)).
    // A download file that cannot be written leaves nothing and returns 200.
    int HttpGet(const std::string& url, std::string& body, const char* downloadName = nullptr);

    // POST of a UTF-8 body (none when empty). On status 200 the response's
    // header block (CRLF-separated lines) goes to `responseHeaders`.
    int HttpPost(const std::string& url, const std::string& body,
                 std::string* responseHeaders = nullptr);

    // The same with extras; thread-safe like the others (each thread keeps
    // its own connection).
    int HttpGet(const std::string& url, std::string& body, const RequestExtras& extras);
    int HttpPost(const std::string& url, const std::string& body, const RequestExtras& extras);

    // The request's header lines: content type, user agent "Wexo/<version>
    // (<system> <release>)" and the basic authorization. 200 when built, 0
    // when there is no account or no password.
    int BuildRequestHeaders(std::vector<std::string>& headers) const;

    const HttpContext& Context() const { return m_context; }

private:
    struct Request;
    int Perform(const Request& request);
    bool AskProxyCredentials(const std::string& proxy, int attempt, bool cached,
                             ProxyCredentials& credentials);
    bool CachedProxyCredentials(const std::string& proxy, ProxyCredentials& out) const;
    void RememberProxyCredentials(const std::string& proxy, const ProxyCredentials& credentials);

    HttpContext m_context;
    mutable std::mutex m_mutex;
    std::mutex m_proxyQuestion;  // one question at a time, whatever the thread
    std::map<std::string, ProxyCredentials> m_proxyCredentials;
};

// What went wrong below HTTP in this thread's last request that returned 0
// (libcurl's code and text; 0 and "" after a request that got a status).
struct HttpTransportError {
    int nCode = 0;
    std::string sText;
};
HttpTransportError LastHttpTransportError();

// Closes the connection this thread keeps alive (at session end, and when
// a test stops its server).
void CloseHttpConnections();

// "Wexo/<version> (<system> <release>)".
std::string UserAgent(const std::string& version);

// The URL as requested: the scheme made https (only http and https are
// accepted), user name and password dropped, host, port, path and query
// kept. False when it cannot be parsed.
bool MakeHttpsUrl(const std::string& url, std::string& https);

}  // namespace wexo
