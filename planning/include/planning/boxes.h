#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/result.h"
#include "planning/repeat_rule.h"
#include "store/records.h"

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

inline bool IsValidBox(int box) { return box >= 0 && box < kBoxCount; }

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

// Sorts a box's list in the box's order.
void SortBoxList(Box box, std::vector<TaskRecord*>& list);

// Clears the list and fills it with the box's members in the box's order.
// Only tries the store lock: when another thread holds it, the list is left
// as it was and WX_S_STORE_BUSY is returned.
WxResult ListBox(const TaskStore& store, Box box, std::vector<TaskRecord*>& list);

// The Today count of the raw Today list: every ordinary task once, and every
// repeating task once more when today's occurrence is due and not stored yet.
WxResult TodayCount(const TaskStore& store, const std::vector<TaskRecord*>& today, std::size_t& count);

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
// The lists point into the store and stay valid until the next store change.
class BoxLists {
public:
    explicit BoxLists(const TaskStore& store) : m_store(store) {}

    // Rebuilds every list and both counts. Only tries the store lock: when
    // another thread holds it (a sync merge), lists and counts stay as they
    // were and WX_S_STORE_BUSY is returned. A failed date conversion leaves
    // them as they were too.
    WxResult Refresh();

    const std::vector<TaskRecord*>& List(Box box) const { return m_lists[static_cast<int>(box)]; }
    std::size_t InboxCount() const { return m_nInboxCount; }
    std::size_t TodayCount() const { return m_nTodayCount; }

private:
    const TaskStore& m_store;
    std::array<std::vector<TaskRecord*>, kBoxCount> m_lists;
    std::size_t m_nInboxCount = 0;
    std::size_t m_nTodayCount = 0;
};

}  // namespace wexo
