#pragma once

#include <string>

#include "store/records.h"

namespace wexo::ics {

// The X- properties that carry what iCalendar has no property for.
inline constexpr const char* kContext = "X-WEXO-CONTEXT";
inline constexpr const char* kProject = "X-WEXO-PROJECT";
inline constexpr const char* kAttribute = "X-WEXO-ATTRIBUTE";
inline constexpr const char* kTrashed = "X-WEXO-TRASHED";
inline constexpr const char* kPriority = "X-WEXO-PRIORITY";
inline constexpr const char* kRepeat = "X-WEXO-REPEAT";
inline constexpr const char* kEmailAction = "X-WEXO-EMAIL";

// The three levels (1 low, 2 medium, 3 high) and RFC 5545's 1 (highest) to
// 9 (lowest): high 1, medium 5, low 9; read back 1-4 high, 5 medium, 6-9 low.
int PriorityToIcs(int level);
int PriorityFromIcs(int value);

// A repeat rule as an RRULE value ("FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE"),
// empty when RRULE cannot say it. untilValue is the UNTIL part's value.
std::string RuleToRrule(const TaskRecord& task, const std::string& untilValue);
// The rule's raw fields, for the rules RRULE cannot say.
std::string RuleToText(const TaskRecord& task);
bool RuleFromText(const std::string& text, TaskRecord& task);

}  // namespace wexo::ics
