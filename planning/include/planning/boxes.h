#pragma once

#include <array>
#include <cstdint>
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/clock.h"
#include "base/result.h"
#include "planning/repeat_rule.h"
#include "planning/task_order.h"
#include "store/records.h"
#include "store/task_store.h"

class TaskStore;

namespace wexo {

// The eight boxes; the numbers are the ones the user interface keeps.
enum class Box : int {
    Inbox = 0,
    Today = 1,
    Next = 2,
    Scheduled = 3,
    Someday = 4,
    WaitingFor = 5,
    Completed = 6,
    Trash = 7,
};
inline constexpr int kBoxCount = 8;

inline bool IsValidBox(int box) {
    return box >= 0 && box < kBoxCount;
}

// The attribute a task of the box carries: "inbox", "plan" (Today and
// Scheduled), "next", "noplan", "waiting"; null for Completed and Trash,
// which follow from a task's state rather than its attribute.
const char* BoxAttribute(Box box);

// The box's name and the text shown when it is empty.
const char* BoxTitle(Box box);
const char* EmptyBoxText(Box box);

// One entry of a list the task view shows: a stored task, or an occurrence
// built for display and not yet stored (generated). The entry shares the
// ownership of a generated occurrence, so copies of the entry (the groups of
// the task view) keep it alive.
struct TaskEntry {
    TaskRecord* pTask = nullptr;
    std::shared_ptr<Occurrence> pGenerated;

    bool Generated() const { return pGenerated != nullptr; }
};

std::vector<TaskEntry> EntriesOf(const std::vector<TaskRecord*>& tasks);

// The day the box rules decide by: today's local midnight, the local
// midnight that begins tomorrow (a calendar day later, whatever the day's
// length) and today's occurrence key, from the clock's now.
struct PlanningDay {
    UnixTime tNow = 0;
    UnixTime tTodayStart = 0;
    UnixTime tTomorrowStart = 0;
    std::string sTodayKey;

    static WxResult FromNow(PlanningDay& day);
};

// Membership of an active task in one of the boxes Inbox .. Waiting for.
bool InActiveBox(const TaskRecord& task, Box box, UnixTime tomorrowStart);

// The box that shows a stored task: Completed, Trash, or the first open box
// it belongs to (a repeating task: Scheduled, where its rule shows); -1 for
// a deleted or archived task, or one in no box. Call under the store lock.
int BoxShowing(const TaskStore& store, const TaskRecord& task);

// The order of a box's list, and the sort in it.
TaskOrder OrderOfBox(Box box);
void SortBoxList(Box box, std::vector<TaskRecord*>& list);

// Clears the list and fills it with the box's members in the box's order.
// Only tries the store lock: when another thread holds it, the list is left
// as it was and WX_S_STORE_BUSY is returned.
WxResult ListBox(const TaskStore& store, Box box, std::vector<TaskRecord*>& list);

// The Today count of the raw Today list: every ordinary task once, and every
// repeating task once more when today's occurrence is due and not stored yet.
WxResult TodayCount(const TaskStore& store, const std::vector<TaskRecord*>& today,
                    std::size_t& count);

// The list the task view shows for Today: the ordinary tasks of the raw list
// and, right after each repeating task's place, today's occurrence of it when
// the rule hits today and the store does not hold it yet (marked generated).
WxResult ExpandToday(const TaskStore& store, const std::vector<TaskRecord*>& today,
                     std::vector<TaskEntry>& display);

// Stores a generated entry's occurrence (AddTask, marked for sync) and points
// the entry at the stored record. An entry that is not generated is left
// alone.
WxResult StoreGenerated(TaskStore& store, TaskEntry& entry);

// The main window's eight box lists and the two counts of the left panel.
// The lists point into the store: they are valid while the store's
// Generation() equals Generation() here (read both under the store lock).
//
// A refresh after a few changes updates the lists in place from the store's
// list of changed tasks; a new day, a reload or many changes rebuild them.
// Within a box, tasks that tie in the box's order keep the order of their
// keys, so both ways give the same lists.
class BoxLists {
public:
    explicit BoxLists(const TaskStore& store) : m_store(store) {}

    // Brings every list and both counts up to date. Only tries the store
    // lock: when another thread holds it (a sync merge), lists and counts
    // stay as they were and WX_S_STORE_BUSY is returned. A failed date
    // conversion leaves them as they were too.
    WxResult Refresh();
    // Rebuilds everything from the collections (what Refresh falls back to).
    WxResult Rebuild();

    const std::vector<TaskRecord*>& List(Box box) const { return m_lists[static_cast<int>(box)]; }
    // What ExpandToday gives for the Today list, from what the lists know
    // already (which rules hit today, which occurrences are stored). Call
    // under the store lock, at the lists' generation.
    WxResult ExpandToday(std::vector<TaskEntry>& display) const;
    std::size_t InboxCount() const { return m_nInboxCount; }
    std::size_t TodayCount() const { return m_nTodayCount; }
    std::uint64_t Generation() const { return m_nGeneration; }

    // One entry of a list: the task and what the box's order compares.
    struct Entry {
        TaskRecord* pTask = nullptr;
        std::uint64_t nKeyHash = 0;
        std::int64_t nOrder[4] = {};
        bool bRepeating = false;
        // In Today: a repeating task of its own (not an occurrence, not
        // assigned) whose rule hits today.
        bool bOccursToday = false;
    };

private:
    using EntryLists = std::array<std::vector<Entry>, kBoxCount>;

    WxResult MakeEntry(Box box, TaskRecord* task, std::uint64_t keyHash, const PlanningDay& day,
                       Entry& entry);
    WxResult Build(const PlanningDay& day, EntryLists& entries);
    WxResult Update(const PlanningDay& day, const std::vector<TaskKey>& changed, bool& patched);
    std::size_t CountToday(const std::vector<Entry>& today) const;
    WxResult Place(Box box, TaskRecord* task, std::uint64_t keyHash, const PlanningDay& day);

    const TaskStore& m_store;
    EntryLists m_entries;
    EntryLists m_building;
    // Ids of repeating tasks in Today whose occurrence of today is stored.
    std::unordered_set<std::string> m_storedToday;
    std::unordered_set<std::string> m_storedTodayBuilding;
    PlanningDay m_day;
    std::array<std::vector<TaskRecord*>, kBoxCount> m_lists;
    std::uint64_t m_nGeneration = 0;
    std::size_t m_nInboxCount = 0;
    std::size_t m_nTodayCount = 0;
};

}  // namespace wexo
