/*
 * Keeps the UI view of one task box in step with the shared task store. Show chooses the box and
 * grouping, and Refresh and Tick rebuild task rows, box counts and project, context and tag names.
 * Every entry point only tries the store mutex. When the store is busy it marks the board as
 * pending and returns WX_S_STORE_BUSY, and the next Tick catches up. RefreshLocked changes only
 * the rows whose tasks changed since the stored generation, unless a full rebuild is needed.
 */
#include "uimodel/box_board.h"

#include <mutex>

#include "planning/planning_result.h"
#include "store/task_store.h"

namespace wexo {

namespace {

template <typename Record>
std::vector<std::string> NamesOf(const std::vector<Record*>& records) {
    std::vector<std::string> names;
    names.reserve(records.size());
    for (const Record* r : records) names.push_back(r->sName);
    return names;
}

}  // namespace

BoxBoard::BoxBoard(const TaskStore& store) : m_store(store), m_lists(store) {}

WxResult BoxBoard::Show(Box box, GroupBy mode) {
    // A bad box is rejected before any state changes.
    if (!IsValidBox(static_cast<int>(box))) return WX_E_BAD_BOX;
    // A change of box or grouping forces a full row rebuild on the next successful refresh.
    if (box != m_box || mode != m_mode) m_bRestart = true;
    m_box = box;
    m_mode = mode;
    return Refresh();
}

WxResult BoxBoard::Refresh() {
    // The lock is only tried, so a busy store never blocks the caller.
    std::unique_lock lock(m_store.Mutex(), std::try_to_lock);
    if (!lock) {
        m_bPending = true;
        return WX_S_STORE_BUSY;
    }
    return RefreshLocked(false);
}

WxResult BoxBoard::Tick() {
    std::unique_lock lock(m_store.Mutex(), std::try_to_lock);
    if (!lock) {
        m_bPending = true;
        return WX_S_STORE_BUSY;
    }
    PlanningDay day;
    if (WxResult r = PlanningDay::FromNow(day)) return r;
    // A full refresh runs only for pending work, a new day, or a store change. Otherwise the rows
    // just get the current day, for example for relative dates.
    if (m_bPending || day.tTomorrowStart != m_tTomorrowStart ||
        m_store.Generation() != m_nGeneration)
        return RefreshLocked(false);
    m_tasks.SetDay(day);
    return WX_OK;
}

WxResult BoxBoard::RefreshLocked(bool all) {
    PlanningDay day;
    if (WxResult r = PlanningDay::FromNow(day)) return r;
    RowChanges changes;
    std::vector<TaskKey> changed;
    // A full rebuild is needed when forced, after Show changed the view, before the first refresh
    // (generation 0), after the day rolls over, or when the store cannot list changes since
    // m_nGeneration.
    changes.bAll = all || m_bRestart || m_nGeneration == 0 ||
                   day.tTomorrowStart != m_tTomorrowStart ||
                   !m_store.ChangedTasksSince(m_nGeneration, changed);
    if (!changes.bAll)
        for (const TaskKey& key : changed) changes.idHashes.insert(TaskIdHash(key.first));

    if (WxResult r = m_lists.Refresh()) return r;
    const std::vector<TaskRecord*>& list = m_lists.List(m_box);
    std::vector<TaskEntry> display;
    // The Today box is built by ExpandToday. Every other box uses its record list directly.
    if (m_box == Box::Today) {
        if (WxResult r = m_lists.ExpandToday(display)) return r;
    } else {
        display = EntriesOf(list);
    }
    std::vector<TaskGroup> groups;
    if (WxResult r = GroupTasks(m_store, m_box, m_mode, display, groups)) return r;

    m_tasks.Update(m_box, groups, changes, m_store, day, m_bRestart);

    std::array<std::size_t, kBoxCount> counts{};
    for (int b = 0; b < kBoxCount; ++b) counts[b] = m_lists.List(static_cast<Box>(b)).size();
    // Inbox and Today shown counts come from dedicated counters and replace the raw list sizes
    // just filled in.
    counts[static_cast<int>(Box::Inbox)] = m_lists.InboxCount();
    counts[static_cast<int>(Box::Today)] = m_lists.TodayCount();
    m_boxes.SetCounts(counts);
    if (changes.bAll || m_store.Generation() != m_nGeneration) RefreshNames();

    // The new state is recorded only after every step has worked. An early error return leaves the
    // old generation, day and flags in place, so a later refresh redoes the work.
    m_nGeneration = m_store.Generation();
    m_tTomorrowStart = day.tTomorrowStart;
    m_bPending = false;
    m_bRestart = false;
    return WX_OK;
}

void BoxBoard::RefreshNames() {
    std::vector<ProjectRecord*> projects;
    m_store.ListProjects(projects);
    m_projects.SetNames(NamesOf(projects));
    std::vector<ContextRecord*> contexts;
    m_store.ListContexts(contexts);
    m_contexts.SetNames(NamesOf(contexts));
    std::vector<TagRecord*> tags;
    m_store.ListTags(tags);
    m_tags.SetNames(NamesOf(tags));
}

}  // namespace wexo
