/*
 * Holds the process-wide network flags and maps HTTP statuses to WxResult codes, storing each
 * mapped result for the status line.
 */
#include "sync/net_status.h"

std::atomic<WxResult> g_nLastNetError{WX_OK};
std::atomic<int> g_bUpdatePending{0};

namespace wexo {

namespace {

// Any status not listed, such as 500 or 0 for no answer, becomes WX_E_NET_FAILED.
WxResult CodeOf(int status) {
    switch (status) {
        case 200:
            return WX_OK;
        case 400:
            return WX_E_NET_BAD_REQUEST;
        case 401:
            return WX_E_NET_UNAUTHORIZED;
        case 403:
            return WX_E_NET_FORBIDDEN;
        case 404:
            return WX_E_NET_NOT_FOUND;
        case 998:
            return WX_E_NET_STATUS_998;
        case 999:
            return WX_E_NET_STATUS_999;
        default:
            return WX_E_NET_FAILED;
    }
}

}  // namespace

WxResult MapHttpStatus(int status) {
    const WxResult code = CodeOf(status);
    g_nLastNetError.store(code);
    return code;
}

}  // namespace wexo
