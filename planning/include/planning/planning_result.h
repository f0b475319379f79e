#pragma once

#include "base/result.h"

// A time the C library cannot convert to or from a local date (out of its
// range). The operation stops before anything is changed.
inline constexpr WxResult WX_E_TIME_CONVERT = 0x82000030;
// A box or group-by mode outside its range, or a box an operation does not
// accept (a move to Completed or Trash).
inline constexpr WxResult WX_E_BAD_BOX = 0x82000031;
// The store lock was held by another thread: the caller's lists were left as
// they were. Not a failure; the next refresh catches up.
inline constexpr WxResult WX_S_STORE_BUSY = 0x2000030;
