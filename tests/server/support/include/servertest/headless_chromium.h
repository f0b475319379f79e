#pragma once

#include <json/value.h>
#include <sys/types.h>

#include <string>

#include "testsupport/temp_dir.h"

namespace wexo::test {

// The system's Chromium, headless, driven over the DevTools protocol on a
// pipe (no port, no downloads, no network but the pages it is sent to).
// One tab; every call waits for its answer with a deadline.
class HeadlessChromium {
public:
    HeadlessChromium() = default;
    ~HeadlessChromium();
    HeadlessChromium(const HeadlessChromium&) = delete;
    HeadlessChromium& operator=(const HeadlessChromium&) = delete;

    // `trustedSpki`: base64 SHA-256 of a certificate's public key that the
    // browser accepts for HTTPS (the test server's), as
    // --ignore-certificate-errors-spki-list takes it.
    bool Start(const std::string& trustedSpki, std::string* why);

    // Loads the page and waits until its load event.
    bool Navigate(const std::string& url, std::string* why);
    // Runs the script in the page; its value (as JSON) or null on failure.
    Json::Value Evaluate(const std::string& script, std::string* why = nullptr);
    // Runs a script that makes the page navigate (a click on a submit
    // button) and waits for the next page's load event.
    bool EvaluateAndWaitForLoad(const std::string& script, std::string* why);

    static std::string Binary();

private:
    Json::Value Call(const std::string& method, const Json::Value& params, bool inTab,
                     std::string* why);
    bool WaitForEvent(const std::string& method, std::string* why);
    bool ReadMessage(Json::Value& message, int timeoutMs);

    TempDir m_profile;
    pid_t m_pid = -1;
    int m_toBrowser = -1;
    int m_fromBrowser = -1;
    std::string m_buffer;
    int m_nextId = 1;
    std::string m_session;
    std::vector<Json::Value> m_events;
};

// The value --ignore-certificate-errors-spki-list wants for a PEM certificate.
std::string SpkiHash(const std::string& certificateFile);

}  // namespace wexo::test
