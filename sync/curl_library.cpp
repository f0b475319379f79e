// libcurl opened on first use. Its TLS, Kerberos, LDAP and SSH libraries
// make up most of the libraries a program would otherwise load at start,
// and only a sync, a login or an update check needs them. These
// definitions stand for libcurl's own functions and forward each call to
// the library; the headers' declarations check their signatures. Built with
// hidden visibility, so that they never stand in for libcurl's functions
// anywhere but in calls from this program's own code.
#include <curl/curl.h>

#include <cstdarg>

#include "base/shared_library.h"

namespace {

// Constructed on the first call from any forwarder, only once even when several threads race, and
// kept until the program exits. Every forwarder resolves its symbol through this one object.
wexo::SharedLibrary& Curl() {
    static wexo::SharedLibrary library("libcurl.so.4");
    return library;
}

// Callers pass the decltype of libcurl's own declaration, so the header fixes the pointer type
// each symbol is called through. A null from Symbol stays null after the cast, and the forwarders
// below test for it before calling.
template <typename Function>
Function Resolve(const char* name) {
    return reinterpret_cast<Function>(Curl().Symbol(name));
}

// Passed as the fallback of curl_version and of the four strerror forwarders. curl_version needs a
// const_cast because libcurl declares it as returning char*.
constexpr const char* kMissing = "libcurl (libcurl.so.4) cannot be loaded";

// Options and infos take one argument after the option, of a type given by
// the option's number range.
enum class ArgumentKind { kLong, kPointer, kOffset };

// Libcurl numbers each option as its type base plus an index, so the range alone gives the
// argument type. CURLOPT_TIMEOUT, below CURLOPTTYPE_OBJECTPOINT, is read as long.
// CURLOPT_POSTFIELDSIZE_LARGE, in the off_t range, is read as curl_off_t. CURLOPT_URL,
// CURLOPT_WRITEFUNCTION and blob options fall through to pointer.
ArgumentKind KindOf(long option) {
    if (option < CURLOPTTYPE_OBJECTPOINT) return ArgumentKind::kLong;
    if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) return ArgumentKind::kOffset;
    return ArgumentKind::kPointer;
}

// va_arg has to name the type the caller actually passed, because reading a curl_off_t or a
// pointer as long gives the wrong value where their sizes differ. Exactly one argument is taken,
// and the real function is called with a fixed argument of that type.
template <typename Code, typename Handle, typename Option>
Code ForwardOption(Code (*real)(Handle, Option, ...), Handle handle, Option option, va_list args) {
    switch (KindOf(static_cast<long>(option))) {
        case ArgumentKind::kLong:
            return real(handle, option, va_arg(args, long));
        case ArgumentKind::kOffset:
            return real(handle, option, va_arg(args, curl_off_t));
        case ArgumentKind::kPointer:
            break;
    }
    // Object, function and blob pointers all travel as void*.
    return real(handle, option, va_arg(args, void*));
}

}  // namespace

extern "C" {

// Each line gives the return type, the name, a fallback value, the parameter list and the argument
// names passed on. The fallback for each return type matches what the hand-written variadic
// forwarders return when their symbol is missing: CURLE_FAILED_INIT for CURLcode,
// CURLSHE_NOT_BUILT_IN for share codes and CURLM_INTERNAL_ERROR for multi codes.
WEXO_FORWARD(CURLcode, curl_global_init, CURLE_FAILED_INIT, (long flags), (flags))
WEXO_FORWARD_VOID(curl_global_cleanup, (void), ())
WEXO_FORWARD(char*, curl_version, const_cast<char*>(kMissing), (void), ())
WEXO_FORWARD(curl_version_info_data*, curl_version_info, nullptr, (CURLversion age), (age))
WEXO_FORWARD_VOID(curl_free, (void* p), (p))
WEXO_FORWARD(const char*, curl_easy_strerror, kMissing, (CURLcode code), (code))
WEXO_FORWARD(const char*, curl_share_strerror, kMissing, (CURLSHcode code), (code))
WEXO_FORWARD(const char*, curl_multi_strerror, kMissing, (CURLMcode code), (code))
WEXO_FORWARD(const char*, curl_url_strerror, kMissing, (CURLUcode code), (code))

WEXO_FORWARD(curl_slist*, curl_slist_append, nullptr, (curl_slist * list, const char* data),
             (list, data))
WEXO_FORWARD_VOID(curl_slist_free_all, (curl_slist * list), (list))

WEXO_FORWARD(CURL*, curl_easy_init, nullptr, (void), ())
WEXO_FORWARD(CURLcode, curl_easy_perform, CURLE_FAILED_INIT, (CURL * curl), (curl))
WEXO_FORWARD_VOID(curl_easy_cleanup, (CURL * curl), (curl))
WEXO_FORWARD(CURL*, curl_easy_duphandle, nullptr, (CURL * curl), (curl))
WEXO_FORWARD_VOID(curl_easy_reset, (CURL * curl), (curl))
WEXO_FORWARD(CURLcode, curl_easy_recv, CURLE_FAILED_INIT,
             (CURL * curl, void* buffer, size_t length, size_t* n), (curl, buffer, length, n))
WEXO_FORWARD(CURLcode, curl_easy_send, CURLE_FAILED_INIT,
             (CURL * curl, const void* buffer, size_t length, size_t* n), (curl, buffer, length, n))
WEXO_FORWARD(CURLcode, curl_easy_upkeep, CURLE_FAILED_INIT, (CURL * curl), (curl))
WEXO_FORWARD(CURLcode, curl_easy_pause, CURLE_FAILED_INIT, (CURL * curl, int bitmask),
             (curl, bitmask))
WEXO_FORWARD(char*, curl_easy_escape, nullptr, (CURL * curl, const char* text, int length),
             (curl, text, length))
WEXO_FORWARD(char*, curl_easy_unescape, nullptr,
             (CURL * curl, const char* text, int length, int* outLength),
             (curl, text, length, outLength))

CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    // A variadic function cannot hand its own arguments on to another variadic one, so the macro
    // cannot serve here. Instead the single option argument is read and passed on with its real
    // type. The lookup runs only on the first call. A failed lookup stays null, and every call
    // then returns CURLE_FAILED_INIT.
    static const auto real = Resolve<decltype(&curl_easy_setopt)>("curl_easy_setopt");
    if (!real) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    const CURLcode code = ForwardOption(real, curl, option, args);
    va_end(args);
    return code;
}

CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    static const auto real = Resolve<decltype(&curl_easy_getinfo)>("curl_easy_getinfo");
    if (!real) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    // Every info is answered through a pointer that the caller supplies, whether to a long, a
    // double, a char* or a curl_off_t, so one void* is read whatever the info.
    void* out = va_arg(args, void*);
    va_end(args);
    return real(curl, info, out);
}

WEXO_FORWARD(CURLSH*, curl_share_init, nullptr, (void), ())
WEXO_FORWARD(CURLSHcode, curl_share_cleanup, CURLSHE_NOT_BUILT_IN, (CURLSH * share), (share))

CURLSHcode curl_share_setopt(CURLSH* share, CURLSHoption option, ...) {
    static const auto real = Resolve<decltype(&curl_share_setopt)>("curl_share_setopt");
    if (!real) return CURLSHE_NOT_BUILT_IN;
    va_list args;
    va_start(args, option);
    CURLSHcode code;
    // CURLSHOPT_SHARE and CURLSHOPT_UNSHARE take a curl_lock_data, an enum that reaches "..." as
    // int. The lock and unlock functions and the user data are pointers.
    if (option == CURLSHOPT_SHARE || option == CURLSHOPT_UNSHARE)
        code = real(share, option, va_arg(args, int));
    else
        code = real(share, option, va_arg(args, void*));
    va_end(args);
    return code;
}

WEXO_FORWARD(CURLM*, curl_multi_init, nullptr, (void), ())
WEXO_FORWARD(CURLMcode, curl_multi_add_handle, CURLM_INTERNAL_ERROR, (CURLM * multi, CURL* curl),
             (multi, curl))
WEXO_FORWARD(CURLMcode, curl_multi_remove_handle, CURLM_INTERNAL_ERROR, (CURLM * multi, CURL* curl),
             (multi, curl))
WEXO_FORWARD(CURLMcode, curl_multi_fdset, CURLM_INTERNAL_ERROR,
             (CURLM * multi, fd_set* read, fd_set* write, fd_set* error, int* maxFd),
             (multi, read, write, error, maxFd))
WEXO_FORWARD(CURLMcode, curl_multi_wait, CURLM_INTERNAL_ERROR,
             (CURLM * multi, curl_waitfd extra[], unsigned int extraCount, int timeoutMs,
              int* ready),
             (multi, extra, extraCount, timeoutMs, ready))
WEXO_FORWARD(CURLMcode, curl_multi_poll, CURLM_INTERNAL_ERROR,
             (CURLM * multi, curl_waitfd extra[], unsigned int extraCount, int timeoutMs,
              int* ready),
             (multi, extra, extraCount, timeoutMs, ready))
WEXO_FORWARD(CURLMcode, curl_multi_wakeup, CURLM_INTERNAL_ERROR, (CURLM * multi), (multi))
WEXO_FORWARD(CURLMcode, curl_multi_perform, CURLM_INTERNAL_ERROR, (CURLM * multi, int* running),
             (multi, running))
WEXO_FORWARD(CURLMcode, curl_multi_cleanup, CURLM_INTERNAL_ERROR, (CURLM * multi), (multi))
WEXO_FORWARD(CURLMsg*, curl_multi_info_read, nullptr, (CURLM * multi, int* left), (multi, left))
WEXO_FORWARD(CURLMcode, curl_multi_socket_action, CURLM_INTERNAL_ERROR,
             (CURLM * multi, curl_socket_t socket, int events, int* running),
             (multi, socket, events, running))
WEXO_FORWARD(CURLMcode, curl_multi_timeout, CURLM_INTERNAL_ERROR, (CURLM * multi, long* ms),
             (multi, ms))
WEXO_FORWARD(CURLMcode, curl_multi_assign, CURLM_INTERNAL_ERROR,
             (CURLM * multi, curl_socket_t socket, void* data), (multi, socket, data))

CURLMcode curl_multi_setopt(CURLM* multi, CURLMoption option, ...) {
    // Multi option numbers use the same type bases as the easy options, so KindOf applies:
    // CURLMOPT_MAXCONNECTS is read as long and CURLMOPT_SOCKETFUNCTION as a pointer.
    static const auto real = Resolve<decltype(&curl_multi_setopt)>("curl_multi_setopt");
    if (!real) return CURLM_INTERNAL_ERROR;
    va_list args;
    va_start(args, option);
    const CURLMcode code = ForwardOption(real, multi, option, args);
    va_end(args);
    return code;
}

// curl_url and curl_url_dup take null as their fallback, and get and set take
// CURLUE_OUT_OF_MEMORY.
WEXO_FORWARD(CURLU*, curl_url, nullptr, (void), ())
WEXO_FORWARD_VOID(curl_url_cleanup, (CURLU * url), (url))
WEXO_FORWARD(CURLU*, curl_url_dup, nullptr, (CURLU * url), (url))
WEXO_FORWARD(CURLUcode, curl_url_get, CURLUE_OUT_OF_MEMORY,
             (CURLU * url, CURLUPart what, char** part, unsigned int flags),
             (url, what, part, flags))
WEXO_FORWARD(CURLUcode, curl_url_set, CURLUE_OUT_OF_MEMORY,
             (CURLU * url, CURLUPart what, const char* part, unsigned int flags),
             (url, what, part, flags))

}  // extern "C"
