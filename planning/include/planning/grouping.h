#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/result.h"
#include "planning/boxes.h"

class TaskStore;

namespace wexo {

enum class GroupBy : int {
    Default = 0,
    Context = 1,
    Project = 2,
    StartTime = 3,
    Deadline = 4,
    Priority = 5,
};
inline constexpr int kGroupByCount = 6;

// The modes the group-by selector offers for a box, in selector order.
std::vector<GroupBy> OfferedGroupModes(Box box);
// The selector's label of a mode.
const char* GroupByLabel(GroupBy mode);

// Date buckets of the start-time and deadline modes.
enum DateBucketId : int {
    kBucketBeforeToday = 0,
    kBucketToday = 1,
    kBucketTomorrow = 2,
    kBucketThisWeek = 3,
    kBucketNextWeek = 4,
    kBucketThisMonth = 5,
    kBucketLater = 6,
    kBucketNone = 7,
    kBucketRepeat = 8,
};

// Sorts times into buckets 0-6 relative to one "now" (the clock's, taken
// when Start runs). weekStart is the user's setting: "Monday" makes weeks
// run Monday to Sunday, anything else Sunday to Saturday.
class DateBuckets {
public:
    WxResult Start(std::string_view weekStart);
    WxResult Bucket(UnixTime t, int& bucket) const;

private:
    bool m_bMondayWeeks = false;
    std::int64_t m_nToday = 0;
    int m_nYear = 0;
    int m_nMonth = 0;
    int m_nWeek = 0;
};

// The bucket of a non-zero time, now being the clock's.
WxResult DateBucket(UnixTime t, std::string_view weekStart, int& bucket);

struct TaskGroup {
    std::string sTitle;
    int nBucket = -1;  // date modes only
    bool bHideHeader = false;
    std::vector<TaskEntry> vTasks;
};

// Splits a box's display list (ExpandToday's for Today, the box list
// otherwise) into titled groups in display order, each sorted in the box's
// order. An empty list gives no groups. Reads the store's contexts, projects
// and contacts, trying the store lock only (WX_S_STORE_BUSY leaves groups as
// they were).
WxResult GroupTasks(const TaskStore& store, Box box, GroupBy mode, const std::vector<TaskEntry>& list,
                    std::string_view weekStart, std::vector<TaskGroup>& groups);

// The same with the logged-in user's week start.
WxResult GroupTasks(const TaskStore& store, Box box, GroupBy mode, const std::vector<TaskEntry>& list,
                    std::vector<TaskGroup>& groups);

}  // namespace wexo
