#pragma once

#include <string>

#include "base/clock.h"

namespace wexo {

// A date as people type it on a command line: "today", "tomorrow",
// "YYYY-MM-DD", optionally followed by " HH:MM" (or "THH:MM"), in local time.
// hasTime tells whether a time of day was given. False with an error text
// when it cannot be read.
bool ParseDateText(const std::string& text, UnixTime& t, bool& hasTime, std::string& error);

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM" in local time; "" for 0.
std::string FormatDateText(UnixTime t, bool withTime);

}  // namespace wexo
