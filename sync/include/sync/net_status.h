#pragma once

#include <atomic>

#include "base/result.h"

// The result of the last mapped request, 0 after a success: written by the
// thread that made the request, read by the status line.
extern std::atomic<WxResult> g_nLastNetError;

// 1 once a download into a file was written completely and put in place.
extern std::atomic<int> g_bUpdatePending;

namespace wexo {

// 200 -> 0; 400, 401, 403, 404, 998, 999 -> their codes; anything else, 0
// (no answer) included, -> WX_E_NET_FAILED. Also stores the code in
// g_nLastNetError.
WxResult MapHttpStatus(int status);

}  // namespace wexo
