#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/result.h"
#include "store/records.h"

namespace wexo {

// A tEndsOn of -1 (an absent end date in the row) means no end, as 0 does.
inline constexpr UnixTime kNoRuleEnd = -1;

inline bool HasRuleEnd(const TaskRecord& task) {
    return task.tEndsOn != 0 && task.tEndsOn != kNoRuleEnd;
}

// One day's occurrence of a repeating task, built but not stored. It owns the
// reminder copies its record points to; storing the record (AddTask) gives
// the record the store's own copies, and freeing the occurrence frees these.
class Occurrence {
public:
    Occurrence(const TaskRecord& task, std::vector<std::unique_ptr<ReminderRecord>> reminders);
    Occurrence(const Occurrence&) = delete;
    Occurrence& operator=(const Occurrence&) = delete;

    TaskRecord& Task() { return m_task; }
    const TaskRecord& Task() const { return m_task; }

private:
    TaskRecord m_task;
    std::vector<std::unique_ptr<ReminderRecord>> m_vReminders;
};

// Reads a number of a rule text: optional blanks and sign, then digits up to
// the first non-digit; an empty or malformed text reads as 0.
int RuleNumber(std::string_view text);

// The weekday digits of a weekly rule's sDay, in list order, duplicates kept:
// one leading comma is dropped, the character before every comma is one
// element and the first character after the last comma one more.
std::vector<int> ReadWeekdayList(std::string_view sDay);

// Whether the task's rule hits the local calendar day of t. Day, week, month
// and year counts are calendar counts, so a day of 23 or 25 hours between the
// start and t does not shift the rule.
WxResult RuleHits(const TaskRecord& task, UnixTime t, bool& hits);

// Builds the occurrence of the local day of t when the rule hits that day;
// leaves occurrence empty when it does not.
WxResult BuildOccurrence(const TaskRecord& task, UnixTime t, std::unique_ptr<Occurrence>& occurrence);

struct RuleDescription {
    std::string sText;
    bool hasRule = false;
    bool blocked = false;
};

// The text of the task's repeat setting, for the editor's menu and the
// repeat cell's tooltip. generated: the task is an occurrence built for
// display and not yet stored.
WxResult DescribeRule(const TaskRecord& task, bool generated, RuleDescription& description);

// Removes the task's rule.
void ClearRule(TaskRecord& task);

}  // namespace wexo
