#pragma once

#include <cstddef>
#include <string_view>

#include "base/clock.h"

namespace wexo {

// The values a task can hold so that every device keeps and shows it the
// same. The service refuses others; the clients never make them.

// Times travel as local time with the writer's zone, years 1970 to 9999.
// These are the moments every zone from -12:00 to +14:00 can write within
// those years: 1970-01-02 00:00:00 and 9999-12-30 23:59:59 UTC. 0 is "not
// set" and always allowed.
inline constexpr UnixTime kEarliestTime = 86400;
inline constexpr UnixTime kLatestTime = 253402214399;
bool IsCarriedTime(UnixTime t);

// "inbox", "plan", "next", "noplan" or "waiting"; empty (as an unset
// column reads) is kept too, though it places the task in no box.
bool IsKnownAttribute(std::string_view attribute);

// 0 none, 1 low, 2 medium, 3 high as the lists show them; up to 9 may be
// given on the command line; -1 is how an unset column reads.
inline constexpr int kLowestPriority = -1;
inline constexpr int kHighestPriority = 9;

inline constexpr std::size_t kMaxTaskReminders = 5;
inline constexpr std::size_t kMaxTaskTags = 100;

// Empty, or the eight digits of a real date "YYYYMMDD" (one occurrence of a
// repeating task).
bool IsOccurrenceKey(std::string_view key);

}  // namespace wexo
