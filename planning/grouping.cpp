/*
 * Splits a box's task list into titled groups for display. GroupTasks checks the box and mode,
 * tries the store mutex and picks a splitter for the mode; the default mode depends on the box. It
 * then sorts each group by the box's task order. Splitters either key entries through an ordered
 * map, so groups come out in key order, or collect them by value and sort the keys afterwards,
 * moving the entries into TaskGroup values. OfferedGroupModes and GroupByLabel give the modes a
 * box allows and their labels.
 */
#include "planning/grouping.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

#include "base/name_order.h"
#include "lang/language_table.h"
#include "planning/local_time.h"
#include "planning/planning_result.h"
#include "planning/task_order.h"
#include "store/task_store.h"

namespace wexo {

namespace {

const char* StartBucketTitle(int bucket) {
    // Indexed by bucket number, so the order of this list has to match the bucket constants; the
    // last title is for repeating tasks in Scheduled.
    const char* const titles[] = {
        lpWx_groupby_time_before_today, lpWx_groupby_time_today,    lpWx_groupby_time_tomorrow,
        lpWx_groupby_time_thisweek,     lpWx_groupby_time_nextweek, lpWx_groupby_time_thismonth,
        lpWx_groupby_time_nextmonth,    lpWx_groupby_time_none,     lpWx_groupby_time_repeat};
    return titles[bucket];
}

const char* DeadlineBucketTitle(int bucket) {
    // Same indexing as the start titles; the repeat title is shared.
    const char* const titles[] = {lpWx_groupby_overdue,
                                  lpWx_groupby_due_today,
                                  lpWx_groupby_due_tomorrow,
                                  lpWx_groupby_due_this_week,
                                  lpWx_groupby_due_next_week,
                                  lpWx_groupby_due_this_month,
                                  lpWx_groupby_due_next_month_and_later,
                                  lpWx_groupby_no_deadline,
                                  lpWx_groupby_time_repeat};
    return titles[bucket];
}

const char* PriorityTitle(int priority) {
    // Only 3, 2 and 1 have their own titles. Every other value shares the no-priority title, yet
    // each distinct value still forms its own group in SplitByPriority.
    switch (priority) {
        case 3:
            return lpWx_groupby_pri_h;
        case 2:
            return lpWx_groupby_pri_m;
        case 1:
            return lpWx_groupby_pri_l;
        default:
            return lpWx_groupby_pri_none;
    }
}

// Each group keeps the same order as the box's whole list.
void SortGroup(Box box, std::vector<TaskEntry>& entries) {
    SortTasks(entries, OrderOfBox(box),
              [](const TaskEntry& e) -> const TaskRecord& { return *e.pTask; });
}

// Tasks split by an ordered key; groups come out in key order.
template <typename Key, typename Compare = std::less<Key>>
class Splitter {
public:
    explicit Splitter(Compare compare = Compare()) : m_groups(compare) {}
    // The first use of a key creates its empty group, so only keys that received entries appear.
    std::vector<TaskEntry>& operator[](const Key& key) { return m_groups[key]; }
    std::map<Key, std::vector<TaskEntry>, Compare>& Groups() { return m_groups; }

private:
    std::map<Key, std::vector<TaskEntry>, Compare> m_groups;
};

// deadline selects tEndAt instead of tStartAt. In Scheduled, repeating tasks always go to the
// repeat bucket whatever their time; tasks without the chosen time go to kBucketNone. Groups come
// out in ascending bucket number.
WxResult SplitByBucket(Box box, bool deadline, const std::vector<TaskEntry>& list,
                       std::string_view weekStart, std::vector<TaskGroup>& groups) {
    DateBuckets buckets;
    if (WxResult r = buckets.Start(weekStart)) return r;
    Splitter<int> split;
    for (const TaskEntry& entry : list) {
        const TaskRecord& task = *entry.pTask;
        const UnixTime t = deadline ? task.tEndAt : task.tStartAt;
        int bucket = kBucketNone;
        if (box == Box::Scheduled && !task.sMode.empty())
            bucket = kBucketRepeat;
        else if (t != 0) {
            if (WxResult r = buckets.Bucket(t, bucket)) return r;
        }
        split[bucket].push_back(entry);
    }
    for (auto& [bucket, entries] : split.Groups())
        groups.push_back(
            TaskGroup{deadline ? DeadlineBucketTitle(bucket) : StartBucketTitle(bucket), bucket,
                      false, std::move(entries)});
    return WX_OK;
}

// Known names (listed contexts or projects) first in the name order, then
// the unknown ones in the name order, the empty value last.
struct NameGroupKey {
    bool bUnknown = false;
    bool bEmpty = false;
    NameSortKey key;
    std::string sName;

    friend bool operator<(const NameGroupKey& a, const NameGroupKey& b) {
        // false sorts before true in both flags. Empty names are also marked unknown, so they
        // follow the known names and, through bEmpty, the other unknown ones. Equal sort keys fall
        // back to the raw name, making the order total.
        if (a.bUnknown != b.bUnknown) return b.bUnknown;
        if (a.bEmpty != b.bEmpty) return b.bEmpty;
        if (a.key < b.key) return true;
        if (b.key < a.key) return false;
        return a.sName < b.sName;
    }
};

void SplitByName(const TaskStore& store, bool project, const std::vector<TaskEntry>& list,
                 std::vector<TaskGroup>& groups) {
    // Known projects are those neither completed nor deleted; known contexts are those not
    // deleted. Example: with "Home" listed and "Trip" not, the groups are Home, Trip, then the
    // no-project group.
    std::set<std::string, std::less<>> known;
    if (project) {
        for (const auto& [name, p] : store.Projects())
            if (p->tCompleted == 0 && p->tDeleted == 0) known.insert(name);
    } else {
        for (const auto& [name, c] : store.Contexts())
            if (c->tDeleted == 0) known.insert(name);
    }
    std::unordered_map<std::string, std::vector<TaskEntry>> byValue;
    for (const TaskEntry& entry : list)
        byValue[project ? entry.pTask->sProject : entry.pTask->sContext].push_back(entry);
    // Holds pointers into byValue's vectors, which stay valid because the map is not changed after
    // this point.
    std::vector<std::pair<NameGroupKey, std::vector<TaskEntry>*>> ordered;
    ordered.reserve(byValue.size());
    for (auto& [value, entries] : byValue) {
        const bool empty = value.empty();
        ordered.push_back(
            {NameGroupKey{empty || !known.count(value), empty, NameSortKey(value), value},
             &entries});
    }
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [key, entries] : ordered) {
        std::string title = key.sName;
        if (key.bEmpty) title = project ? lpWx_groupby_project_none : lpWx_groupby_context_none;
        groups.push_back(TaskGroup{std::move(title), -1, false, std::move(*entries)});
    }
}

void SplitByPriority(const std::vector<TaskEntry>& list, std::vector<TaskGroup>& groups) {
    Splitter<std::int32_t, std::greater<std::int32_t>> split;
    for (const TaskEntry& entry : list) split[entry.pTask->nPriority].push_back(entry);
    for (auto& [priority, entries] : split.Groups())
        groups.push_back(TaskGroup{PriorityTitle(priority), -1, false, std::move(entries)});
}

void SplitByRecipient(const TaskStore& store, const std::vector<TaskEntry>& list,
                      std::vector<TaskGroup>& groups) {
    std::vector<TaskEntry> mine;
    std::vector<TaskEntry> many;
    std::unordered_map<std::string, std::vector<TaskEntry>> byContact;
    // Tasks without assign items are the user's own, and a single non-null item groups by its
    // contact address. Several items, or one null item, go to the sent-to-others group. That group
    // comes after the contacts and before the user's own group.
    for (const TaskEntry& entry : list) {
        const auto& items = entry.pTask->vAssignItems;
        if (items.empty())
            mine.push_back(entry);
        else if (items.size() == 1 && items[0])
            byContact[items[0]->sContact].push_back(entry);
        else
            many.push_back(entry);
    }
    struct ContactGroup {
        NameSortKey key;
        const std::string* pEmail;
        std::string sTitle;
        std::vector<TaskEntry>* pEntries;
    };
    std::vector<ContactGroup> contacts;
    for (auto& [email, entries] : byContact) {
        // The title is the lpWxSendTo text plus the contact's name, or the address when the
        // contact is not found or has no name.
        std::string title = lpWxSendTo;
        const auto it = store.Contacts().find(email);
        title += (it != store.Contacts().end() && !it->second->sName.empty()) ? it->second->sName
                                                                              : email;
        NameSortKey key(title);
        contacts.push_back({std::move(key), &email, std::move(title), &entries});
    }
    // Two contacts of the same name keep one order: by address.
    std::sort(contacts.begin(), contacts.end(), [](const ContactGroup& a, const ContactGroup& b) {
        if (a.key < b.key) return true;
        if (b.key < a.key) return false;
        return *a.pEmail < *b.pEmail;
    });
    for (ContactGroup& contact : contacts)
        groups.push_back(
            TaskGroup{std::move(contact.sTitle), -1, false, std::move(*contact.pEntries)});
    if (!many.empty())
        groups.push_back(
            TaskGroup{lpWx_groupby_waiting_sent_to_others, -1, false, std::move(many)});
    if (!mine.empty())
        groups.push_back(TaskGroup{lpWx_groupby_waiting_mine, -1, false, std::move(mine)});
}

WxResult SplitByCompletionDay(const std::vector<TaskEntry>& list, std::vector<TaskGroup>& groups) {
    LocalTime now;
    if (WxResult r = ToLocalTime(Now(), now)) return r;
    const std::int64_t today = DayNumber(now.nYear, now.nMonth, now.nDay);
    // Days are grouped newest first; only today gets a word title, and the other days are titled
    // in YYYY-MM-DD form.
    Splitter<std::int64_t, std::greater<std::int64_t>> split;
    for (const TaskEntry& entry : list) {
        LocalTime day;
        // Every task's tCompleted is converted, so one failed conversion stops the whole grouping.
        if (WxResult r = ToLocalTime(entry.pTask->tCompleted, day)) return r;
        split[DayNumber(day.nYear, day.nMonth, day.nDay)].push_back(entry);
    }
    for (auto& [dayNumber, entries] : split.Groups()) {
        std::string title;
        if (dayNumber == today) {
            title = lpWx_groupby_time_today;
        } else {
            int year = 0, month = 0, day = 0;
            DateOfDayNumber(dayNumber, year, month, day);
            char text[48];
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
            title = text;
        }
        groups.push_back(TaskGroup{std::move(title), -1, false, std::move(entries)});
    }
    return WX_OK;
}

}  // namespace

std::vector<GroupBy> OfferedGroupModes(Box box) {
    std::vector<GroupBy> modes;
    for (int m = 0; m < kGroupByCount; ++m) {
        const auto mode = static_cast<GroupBy>(m);
        // Start-time grouping is offered only in boxes outside this list, such as Today. Next also
        // drops Project, because its default mode already groups by project.
        if (mode == GroupBy::StartTime &&
            (box == Box::Inbox || box == Box::Scheduled || box == Box::Someday ||
             box == Box::WaitingFor || box == Box::Next))
            continue;
        if (mode == GroupBy::Project && box == Box::Next) continue;
        modes.push_back(mode);
    }
    return modes;
}

const char* GroupByLabel(GroupBy mode) {
    switch (mode) {
        case GroupBy::Default:
            return lpWxByDefault;
        case GroupBy::Context:
            return lpWxByContext;
        case GroupBy::Project:
            return lpWxByProject;
        case GroupBy::StartTime:
            return lpWxByStart;
        case GroupBy::Deadline:
            return lpWxByEnd;
        case GroupBy::Priority:
            return lpWxByPriority;
    }
    return "";
}

WxResult GroupTasks(const TaskStore& store, Box box, GroupBy mode,
                    const std::vector<TaskEntry>& list, std::string_view weekStart,
                    std::vector<TaskGroup>& groups) {
    if (!IsValidBox(static_cast<int>(box)) || static_cast<int>(mode) < 0 ||
        static_cast<int>(mode) >= kGroupByCount)
        return WX_E_BAD_BOX;
    // Only tries the lock; a busy store returns WX_S_STORE_BUSY and leaves groups unchanged, as
    // does any error below.
    std::unique_lock lock(store.Mutex(), std::try_to_lock);
    if (!lock) return WX_S_STORE_BUSY;
    std::vector<TaskGroup> result;
    if (!list.empty()) {
        // The default mode gives start buckets in Scheduled, recipients in WaitingFor, completion
        // days in Completed and projects in Next. Every other box gets a single untitled group
        // holding the whole list, with its third field set to true.
        if (mode == GroupBy::Default && box == Box::Next) mode = GroupBy::Project;
        WxResult status = WX_OK;
        switch (mode) {
            case GroupBy::Default:
                if (box == Box::Scheduled)
                    status = SplitByBucket(box, false, list, weekStart, result);
                else if (box == Box::WaitingFor)
                    SplitByRecipient(store, list, result);
                else if (box == Box::Completed)
                    status = SplitByCompletionDay(list, result);
                else
                    result.push_back(TaskGroup{"", -1, true, list});
                break;
            case GroupBy::Context:
                SplitByName(store, false, list, result);
                break;
            case GroupBy::Project:
                SplitByName(store, true, list, result);
                break;
            case GroupBy::StartTime:
                status = SplitByBucket(box, false, list, weekStart, result);
                break;
            case GroupBy::Deadline:
                status = SplitByBucket(box, true, list, weekStart, result);
                break;
            case GroupBy::Priority:
                SplitByPriority(list, result);
                break;
        }
        // A failed splitter may already have added groups to result; returning here discards them.
        if (status != WX_OK) return status;
        for (TaskGroup& group : result) SortGroup(box, group.vTasks);
    }
    groups = std::move(result);
    return WX_OK;
}

WxResult GroupTasks(const TaskStore& store, Box box, GroupBy mode,
                    const std::vector<TaskEntry>& list, std::vector<TaskGroup>& groups) {
    // Takes the week start from g_UserInfo.
    return GroupTasks(store, box, mode, list, g_UserInfo.sWeekStart, groups);
}

}  // namespace wexo
