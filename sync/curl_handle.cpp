/*
 * Keeps one libcurl easy handle and one last transport error per thread, after a single
 * process-wide curl_global_init.
 */
#include "curl_handle.h"

#include <mutex>

namespace wexo {

namespace {

struct ThreadState {
    CURL* curl = nullptr;
    HttpTransportError lastError;
    ~ThreadState() {
        if (curl) curl_easy_cleanup(curl);
    }
};

thread_local ThreadState t_state;

}  // namespace

CURL* ThreadCurlHandle() {
    static std::once_flag once;
    static CURLcode initResult = CURLE_OK;
    std::call_once(once, [] { initResult = curl_global_init(CURL_GLOBAL_DEFAULT); });
    // A failed global init is remembered, so every later call, on any thread, returns null.
    if (initResult != CURLE_OK) return nullptr;
    if (!t_state.curl) t_state.curl = curl_easy_init();
    return t_state.curl;
}

void SetLastTransportError(int code, std::string text) {
    t_state.lastError = {code, std::move(text)};
}

HttpTransportError LastHttpTransportError() {
    return t_state.lastError;
}

void CloseHttpConnections() {
    // Only the calling thread's handle is closed. Clearing the pointer stops the thread-exit
    // destructor from cleaning it again, and the next ThreadCurlHandle on this thread creates a
    // fresh handle.
    if (t_state.curl) {
        curl_easy_cleanup(t_state.curl);
        t_state.curl = nullptr;
    }
}

}  // namespace wexo
