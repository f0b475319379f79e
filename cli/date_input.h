#pragma once

#include <string>

#include "base/clock.h"
#include "base/result.h"

namespace wexo::cli {

// A date typed on the command line: "today", "tomorrow", "YYYY-MM-DD",
// optionally followed by " HH:MM" (or "THH:MM"). hasTime tells whether a time
// of day was given. False with an error text when it cannot be read.
bool ParseDateInput(const std::string& text, UnixTime& t, bool& hasTime, std::string& error);

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM" in local time; "" for 0.
std::string FormatDate(UnixTime t, bool withTime);

}  // namespace wexo::cli
