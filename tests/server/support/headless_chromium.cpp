/*
 * Runs a headless Chromium and talks to it over the DevTools protocol through two pipes, with each
 * message sent as NUL-terminated JSON. Start forks the browser with its command and answer pipes
 * on descriptors 3 and 4, then creates a blank target, attaches a flat session and enables page
 * events. Call sends a command with a fresh id and reads until that id's reply, queuing any events
 * it meets in m_events. WaitForEvent searches that queue first and then reads further. Navigate
 * and EvaluateAndWaitForLoad clear the queue before their call, so a load event from an earlier
 * page is not mistaken for theirs.
 */
#include "servertest/headless_chromium.h"

#include <fcntl.h>
#include <json/writer.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "base/base64.h"
#include "wire/json_values.h"

extern char** environ;

namespace wexo::test {

namespace {

// Limit for each wait for a reply or an event; it is not a limit on a whole call.
constexpr int kDeadlineMs = 30000;

// Writes JSON without indentation, for sending commands and for error texts.
std::string Compact(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

}  // namespace

// A non-empty WEXO_CHROMIUM overrides the default path; an empty value counts as unset.
std::string HeadlessChromium::Binary() {
    if (const char* path = std::getenv("WEXO_CHROMIUM"); path && *path) return path;
    return "/usr/bin/chromium";
}

// Base64 of the SHA-256 of the certificate's DER-encoded public key, the form passed to
// --ignore-certificate-errors-spki-list below. It returns "" when the file cannot be opened or
// parsed.
std::string SpkiHash(const std::string& certificateFile) {
    FILE* file = std::fopen(certificateFile.c_str(), "r");
    if (!file) return "";
    X509* cert = PEM_read_X509(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    if (!cert) return "";
    unsigned char* der = nullptr;
    // With `der` null, i2d allocates the buffer, which OPENSSL_free releases below whatever the
    // length.
    int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(cert), &der);
    std::string hash;
    if (length > 0) {
        unsigned char digest[SHA256_DIGEST_LENGTH];
        SHA256(der, static_cast<std::size_t>(length), digest);
        hash = Base64Encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
    }
    OPENSSL_free(der);
    X509_free(cert);
    return hash;
}

// Closes the pipes first, then kills the browser and waits for it so that no zombie process
// remains.
HeadlessChromium::~HeadlessChromium() {
    if (m_toBrowser >= 0) close(m_toBrowser);
    if (m_fromBrowser >= 0) close(m_fromBrowser);
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

bool HeadlessChromium::Start(const std::string& trustedSpki, std::string* why) {
    if (access(Binary().c_str(), X_OK) != 0) {
        *why = Binary() + " is missing: scripts/install-deps installs the chromium package";
        return false;
    }
    int commands[2];
    int answers[2];
    if (pipe(commands) != 0 || pipe(answers) != 0) {
        *why = "pipe failed";
        return false;
    }
    std::vector<std::string> args = {Binary(),
                                     "--headless",
                                     "--no-sandbox",
                                     "--disable-gpu",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--no-first-run",
                                     "--disable-dev-shm-usage",
                                     "--remote-debugging-pipe",
                                     "--user-data-dir=" + m_profile.Path(),
                                     "--ignore-certificate-errors-spki-list=" + trustedSpki,
                                     "about:blank"};
    // argv points into the strings of `args`, which must stay alive until execve.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Built before fork, so the child only has to open an existing path.
    const std::string log = m_profile.File("chromium.log");
    // The child compares getppid with this pid after prctl, to catch a parent that died before the
    // death signal was armed.
    pid_t parent = getpid();
    m_pid = fork();
    if (m_pid < 0) {
        *why = "fork failed";
        return false;
    }
    if (m_pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(126);
        // The browser reads commands on descriptor 3 and writes on 4.
        int in = dup(commands[0]);
        // Copies are taken first so that the dup2 calls onto 3 and 4 cannot close a pipe end that
        // happened to sit on those numbers.
        int out = dup(answers[1]);
        dup2(in, 3);
        dup2(out, 4);
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(logFd, 1);
        dup2(logFd, 2);
        // Leaves only 0 to 4 open in the browser, including closing the original pipe ends and the
        // copies made above.
        for (int fd = 5; fd < 1024; ++fd) close(fd);
        execve(argv[0], argv.data(), environ);
        _exit(127);
    }
    // The parent closes the child's ends, so a read returns end-of-file once the browser exits and
    // ReadMessage fails instead of waiting for the whole deadline.
    close(commands[0]);
    close(answers[1]);
    m_toBrowser = commands[1];
    m_fromBrowser = answers[0];

    Json::Value params;
    params["url"] = "about:blank";
    // This call is browser-level (no session). If it fails, the browser's log is added to the
    // reason.
    Json::Value target = Call("Target.createTarget", params, false, why);
    if (!target.isObject()) {
        *why += " (browser log: " + ReadFile(log) + ")";
        return false;
    }
    Json::Value attach;
    attach["targetId"] = target["targetId"];
    // With flatten, commands for the tab travel on the same pipe, marked with the sessionId that
    // Call adds when inTab is set.
    attach["flatten"] = true;
    Json::Value session = Call("Target.attachToTarget", attach, false, why);
    if (!session.isObject()) return false;
    m_session = session["sessionId"].asString();
    // Page events such as Page.loadEventFired arrive only after this call.
    return Call("Page.enable", Json::Value(Json::objectValue), true, why).isObject();
}

// Returns a complete message already in m_buffer first, and keeps any partial message there for
// the next call. Otherwise it polls with the time left before the deadline and fails on timeout,
// end of file, read error or unparsable JSON.
bool HeadlessChromium::ReadMessage(Json::Value& message, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        std::size_t end = m_buffer.find('\0');
        if (end != std::string::npos) {
            std::string text = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            return ParseJson(text, message);
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) return false;
        pollfd p{m_fromBrowser, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) return false;
        char chunk[65536];
        ssize_t n = read(m_fromBrowser, chunk, sizeof chunk);
        if (n <= 0) return false;
        m_buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

Json::Value HeadlessChromium::Call(const std::string& method, const Json::Value& params, bool inTab,
                                   std::string* why) {
    Json::Value command;
    // Ids only increase, so a reply is matched to its own command; replies to other ids are
    // dropped.
    const int id = m_nextId++;
    command["id"] = id;
    command["method"] = method;
    command["params"] = params;
    if (inTab) command["sessionId"] = m_session;
    std::string text = Compact(command);
    text.push_back('\0');
    // A short write counts as a lost browser as well.
    if (write(m_toBrowser, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        if (why) *why = method + ": the browser is gone";
        return Json::Value();
    }
    while (true) {
        Json::Value message;
        if (!ReadMessage(message, kDeadlineMs)) {
            if (why) *why = method + ": no answer from the browser";
            return Json::Value();
        }
        if (message.isMember("id") && message["id"].asInt() == id) {
            if (message.isMember("error")) {
                if (why) *why = method + ": " + Compact(message["error"]);
                return Json::Value();
            }
            return message["result"];
        }
        // Events arriving while waiting for the reply are kept for WaitForEvent.
        if (message.isMember("method")) m_events.push_back(message);
    }
}

// Erases the queue up to and including the match, so a later wait sees only later events. Without
// a match, the queue is cleared, and any message read while waiting that is not the wanted event
// is discarded.
bool HeadlessChromium::WaitForEvent(const std::string& method, std::string* why) {
    for (auto it = m_events.begin(); it != m_events.end(); ++it) {
        if ((*it)["method"].asString() == method) {
            m_events.erase(m_events.begin(), it + 1);
            return true;
        }
    }
    m_events.clear();
    while (true) {
        Json::Value message;
        if (!ReadMessage(message, kDeadlineMs)) {
            if (why) *why = "no " + method + " from the browser";
            return false;
        }
        if (message["method"].asString() == method) return true;
    }
}

bool HeadlessChromium::Navigate(const std::string& url, std::string* why) {
    m_events.clear();
    Json::Value params;
    params["url"] = url;
    Json::Value result = Call("Page.navigate", params, true, why);
    if (!result.isObject()) return false;
    // The call itself succeeded, but the navigation failed; errorText says why.
    if (result.isMember("errorText")) {
        if (why) *why = url + ": " + result["errorText"].asString();
        return false;
    }
    return WaitForEvent("Page.loadEventFired", why);
}

Json::Value HeadlessChromium::Evaluate(const std::string& script, std::string* why) {
    Json::Value params;
    params["expression"] = script;
    // returnByValue makes the script's result come back as a JSON value, which is returned;
    // exceptions thrown by the script become a failure.
    params["returnByValue"] = true;
    Json::Value result = Call("Runtime.evaluate", params, true, why);
    if (!result.isObject()) return Json::Value();
    if (result.isMember("exceptionDetails")) {
        if (why) *why = "script failed: " + Compact(result["exceptionDetails"]);
        return Json::Value();
    }
    return result["result"]["value"];
}

// Evaluates a script that is expected to start a page load, then waits for that load; the queue is
// cleared first so an older load event cannot satisfy the wait.
bool HeadlessChromium::EvaluateAndWaitForLoad(const std::string& script, std::string* why) {
    m_events.clear();
    Json::Value params;
    params["expression"] = script;
    if (!Call("Runtime.evaluate", params, true, why).isObject()) return false;
    return WaitForEvent("Page.loadEventFired", why);
}

}  // namespace wexo::test
