#pragma once

#include <string>
#include <string_view>

#include <json/value.h>

#include "base/clock.h"

namespace wexo {

// A wire time is the text "yyyy-mm-dd hh:mm:ss +hhmm": the local clock of the
// writer and the UTC offset in force at that moment (daylight saving and
// minutes included). A record time of 0 travels as JSON null, and so does a
// negative one (the store reads a NULL column of the side lists as -1).
Json::Value FormatWireTime(UnixTime t);

// Reads a wire time in any zone, whatever the local one. A text without a
// zone is UTC. Returns 0 for null, anything that is not a string, a text
// whose date and time cannot all be read, and years outside 1970..9999.
UnixTime ParseWireTime(std::string_view text);
UnixTime ParseWireTime(const Json::Value& value);
inline UnixTime ParseWireTime(const char* text) {
    return ParseWireTime(std::string_view(text));
}
inline UnixTime ParseWireTime(const std::string& text) {
    return ParseWireTime(std::string_view(text));
}

}  // namespace wexo
