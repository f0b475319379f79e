/*
 * Keeps a sorted list of the store's tasks for each box, beside a parallel vector of entries that
 * hold each task's sort key and key hash. Rebuild builds every box from the active, completed and
 * trash collections into spare vectors and swaps them in. Refresh instead patches only the keys
 * changed since the last generation seen, provided the day has not turned and at most
 * kMostChangesPatched distinct hashes changed; otherwise it rebuilds. Both take the store mutex
 * without waiting. m_storedToday names repeating tasks whose occurrence for today is stored, and
 * this hides the rule's own occurrence from the Today count and display.
 */
#include <algorithm>
#include <limits>
#include <mutex>
#include <string_view>

#include "planning/boxes.h"
#include "planning/planning_result.h"
#include "store/task_store.h"

namespace wexo {

namespace {

// More changes than this are cheaper to rebuild from than to patch in.
constexpr std::size_t kMostChangesPatched = 128;

// Mixes the two string hashes in the hash_combine manner. Update finds a changed task's entries by
// this value alone.
std::uint64_t KeyHash(const std::string& id, const std::string& repeatNo) {
    const std::uint64_t h = std::hash<std::string_view>()(id);
    return h ^
           (std::hash<std::string_view>()(repeatNo) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

// A time of 0 (not set) sorts after every set time.
std::int64_t SetFirst(UnixTime t) {
    // Used only for ascending keys: deadlines 0, 100 and 50 sort as 50, 100, then the unset one.
    return t == 0 ? std::numeric_limits<std::int64_t>::max() : t;
}

// Slots left unset stay 0 from Entry{}, so single-key orders break ties by id. Negating puts
// larger values first: priority 3 (-3) before priority 1 (-1), and created 200 before created 100.
void SetOrder(Box box, const TaskRecord& task, BoxLists::Entry& e) {
    switch (OrderOfBox(box)) {
        case TaskOrder::Planning:
            e.nOrder[0] = -static_cast<std::int64_t>(task.nPriority);
            e.nOrder[1] = SetFirst(task.tEndAt);
            e.nOrder[2] = SetFirst(task.tStartAt);
            e.nOrder[3] = task.tCreated;
            break;
        case TaskOrder::CreatedDescending:
            e.nOrder[0] = -task.tCreated;
            break;
        case TaskOrder::CompletedDescending:
            e.nOrder[0] = -task.tCompleted;
            break;
        case TaskOrder::TrashedDescending:
            e.nOrder[0] = -task.tTrashed;
            break;
    }
}

// The box's order, ties broken by the task's key so that the order is the
// same however the list came about. Only entries of live records are
// compared.
bool EntryLess(const BoxLists::Entry& a, const BoxLists::Entry& b) {
    for (int i = 0; i < 4; ++i)
        if (a.nOrder[i] != b.nOrder[i]) return a.nOrder[i] < b.nOrder[i];
    // Ties go by id and then by repeat number, so an occurrence follows the repeating task of the
    // same id, whose repeat number is empty.
    if (int c = a.pTask->sId.compare(b.pTask->sId)) return c < 0;
    return a.pTask->sRepeatNo < b.pTask->sRepeatNo;
}

// The boxes Inbox .. Waiting for an active task is in (Today and Scheduled
// may both hold a repeating task).
int ActiveBoxes(const TaskRecord& task, UnixTime tomorrowStart, Box boxes[2]) {
    // A planned task is in Today when it starts before tomorrow, and in Scheduled when it starts
    // later or repeats; a repeating task that starts today is in both, hence room for two boxes.
    // An inbox task with a start time, or an unknown attribute, gives 0.
    const std::string& attribute = task.sAttribute;
    int n = 0;
    if (attribute == "plan") {
        if (task.tStartAt > 0 && task.tStartAt < tomorrowStart) boxes[n++] = Box::Today;
        if (task.tStartAt >= tomorrowStart || !task.sMode.empty()) boxes[n++] = Box::Scheduled;
    } else if (attribute == "inbox") {
        if (task.tStartAt == 0) boxes[n++] = Box::Inbox;
    } else if (attribute == "next") {
        boxes[n++] = Box::Next;
    } else if (attribute == "noplan") {
        boxes[n++] = Box::Someday;
    } else if (attribute == "waiting") {
        boxes[n++] = Box::WaitingFor;
    }
    return n;
}

}  // namespace

WxResult BoxLists::MakeEntry(Box box, TaskRecord* task, std::uint64_t keyHash,
                             const PlanningDay& day, Entry& entry) {
    // Reset first, because Build reuses one Entry across calls.
    entry = Entry{};
    entry.pTask = task;
    entry.nKeyHash = keyHash;
    entry.bRepeating = !task->sMode.empty();
    SetOrder(box, *task, entry);
    // Only a repeating task's own record in Today is checked against its rule. Occurrences (a
    // non-empty repeat number) and tasks with assign items are taken as they are.
    if (box != Box::Today || !entry.bRepeating || !task->sRepeatNo.empty() ||
        !task->vAssignItems.empty())
        return WX_OK;
    bool hits = false;
    if (WxResult r = RuleHits(*task, day.tNow, hits)) return r;
    entry.bOccursToday = hits;
    TaskRecord* stored = nullptr;
    // A stored occurrence for today goes into the building set; Rebuild swaps that set in, and
    // Update merges it after its loop.
    if (m_store.FindTask(task->sId, day.sTodayKey, stored) == WX_OK)
        m_storedTodayBuilding.insert(task->sId);
    return WX_OK;
}

WxResult BoxLists::Place(Box box, TaskRecord* task, std::uint64_t keyHash,
                         const PlanningDay& day) {
    Entry entry;
    if (WxResult r = MakeEntry(box, task, keyHash, day, entry)) return r;
    auto& entries = m_entries[static_cast<int>(box)];
    auto& list = m_lists[static_cast<int>(box)];
    // The same index is used in both vectors, so list[i] stays the task of entries[i].
    const auto at = std::lower_bound(entries.begin(), entries.end(), entry, EntryLess);
    const auto index = at - entries.begin();
    entries.insert(at, entry);
    list.insert(list.begin() + index, task);
    return WX_OK;
}

WxResult BoxLists::Build(const PlanningDay& day, EntryLists& entries) {
    for (auto& list : entries) list.clear();
    m_storedTodayBuilding.clear();
    Box boxes[2];
    Entry entry;
    const auto add = [&](Box box, TaskRecord* task, std::uint64_t keyHash) {
        WxResult r = MakeEntry(box, task, keyHash, day, entry);
        // A failed entry is not added and stops Build. Because Rebuild swaps only on success, the
        // current lists stay as they were.
        if (r == WX_OK) entries[static_cast<int>(box)].push_back(entry);
        return r;
    };
    for (const auto& [key, task] : m_store.ActiveTasks()) {
        const int n = ActiveBoxes(*task, day.tTomorrowStart, boxes);
        if (n == 0) continue;
        const std::uint64_t keyHash = KeyHash(key.first, key.second);
        for (int i = 0; i < n; ++i)
            if (WxResult r = add(boxes[i], task.get(), keyHash)) return r;
    }
    for (const auto& [key, task] : m_store.CompletedTasks())
        if (WxResult r = add(Box::Completed, task.get(), KeyHash(key.first, key.second))) return r;
    for (const auto& [key, task] : m_store.TrashTasks())
        if (WxResult r = add(Box::Trash, task.get(), KeyHash(key.first, key.second))) return r;
    for (auto& list : entries) std::sort(list.begin(), list.end(), EntryLess);
    return WX_OK;
}

WxResult BoxLists::Update(const PlanningDay& day, const std::vector<TaskKey>& changed,
                          bool& patched) {
    patched = false;
    std::vector<std::uint64_t> hashes;
    hashes.reserve(changed.size());
    for (const TaskKey& key : changed) hashes.push_back(KeyHash(key.first, key.second));
    std::sort(hashes.begin(), hashes.end());
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    // patched stays false, so Refresh rebuilds instead.
    if (hashes.size() > kMostChangesPatched) return WX_OK;

    // Out with every entry of a changed task (its record may be gone), in
    // again with what the store holds now.
    for (int b = 0; b < kBoxCount; ++b) {
        auto& entries = m_entries[b];
        auto& list = m_lists[b];
        std::size_t kept = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // Compacting in place keeps the relative order, so both vectors stay sorted and
            // aligned.
            if (std::binary_search(hashes.begin(), hashes.end(), entries[i].nKeyHash)) continue;
            entries[kept] = entries[i];
            list[kept] = list[i];
            ++kept;
        }
        entries.resize(kept);
        list.resize(kept);
    }
    std::vector<TaskKey> keys = changed;
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    m_storedTodayBuilding.clear();
    Box boxes[2];
    for (const TaskKey& key : keys) {
        const std::uint64_t keyHash = KeyHash(key.first, key.second);
        TaskRecord* task = nullptr;
        const TaskCollection where = m_store.LocateTask(key.first, key.second, &task);
        // Any collection counts as present here, kRemoved included; for example, an occurrence for
        // today that sits in completed still marks its task.
        if (key.second == day.sTodayKey) {
            // Today's occurrence came or went: its repeating task counts
            // and shows accordingly.
            if (where != TaskCollection::kNone)
                m_storedToday.insert(key.first);
            else
                m_storedToday.erase(key.first);
        }
        switch (where) {
            case TaskCollection::kActive: {
                const int n = ActiveBoxes(*task, day.tTomorrowStart, boxes);
                for (int i = 0; i < n; ++i)
                    if (WxResult r = Place(boxes[i], task, keyHash, day)) return r;
                break;
            }
            case TaskCollection::kCompleted:
                if (WxResult r = Place(Box::Completed, task, keyHash, day)) return r;
                break;
            case TaskCollection::kTrash:
                if (WxResult r = Place(Box::Trash, task, keyHash, day)) return r;
                break;
            // The entries of a removed or missing task were already taken out above, and nothing
            // is placed.
            case TaskCollection::kRemoved:
            case TaskCollection::kNone:
                break;
        }
    }
    // MakeEntry's findings are only added. The erase above is the only way a task leaves the set
    // during a patch.
    for (const std::string& id : m_storedTodayBuilding) m_storedToday.insert(id);
    patched = true;
    return WX_OK;
}

std::size_t BoxLists::CountToday(const std::vector<Entry>& today) const {
    std::size_t n = 0;
    for (const Entry& e : today)
        if (!e.bRepeating || (e.bOccursToday && !m_storedToday.count(e.pTask->sId))) ++n;
    return n;
}

WxResult BoxLists::ExpandToday(std::vector<TaskEntry>& display) const {
    std::vector<TaskEntry> entries;
    const auto& today = m_entries[static_cast<int>(Box::Today)];
    entries.reserve(today.size());
    for (const Entry& e : today) {
        TaskRecord* task = e.pTask;
        if (!e.bRepeating) {
            entries.push_back(TaskEntry{task, nullptr});
            continue;
        }
        // A repeating task with sForwordedBy set is not expanded into an occurrence here.
        if (!e.bOccursToday || !task->sForwordedBy.empty() || m_storedToday.count(task->sId))
            continue;
        std::unique_ptr<Occurrence> occurrence;
        // The occurrence is built for m_day.tNow, the time of the last refresh, not the current
        // clock. A null result means there is none to show, and the task is skipped.
        if (WxResult r = BuildOccurrence(*task, m_day.tNow, occurrence)) return r;
        if (!occurrence) continue;
        // Shared ownership keeps the occurrence, and so the record pointer in the entry, alive as
        // long as the TaskEntry.
        std::shared_ptr<Occurrence> shared(std::move(occurrence));
        TaskRecord* record = &shared->Task();
        entries.push_back(TaskEntry{record, std::move(shared)});
    }
    // display is replaced only when every occurrence was built; on an error it keeps its old
    // content.
    display = std::move(entries);
    return WX_OK;
}

WxResult BoxLists::Refresh() {
    std::unique_lock lock(m_store.Mutex(), std::try_to_lock);
    if (!lock) return WX_S_STORE_BUSY;
    PlanningDay day;
    if (WxResult r = PlanningDay::FromNow(day)) return r;
    const std::uint64_t generation = m_store.Generation();
    // An m_nGeneration of 0 means nothing has been built yet. A different tTomorrowStart means the
    // day has turned and the Today and Scheduled placements may all differ. Both cases rebuild.
    if (m_nGeneration != 0 && day.tTomorrowStart == m_day.tTomorrowStart) {
        std::vector<TaskKey> changed;
        // The same generation means nothing changed and the lists stand. Otherwise the store must
        // still be able to list the changes since the old generation; if it cannot, patched stays
        // false.
        bool patched = generation == m_nGeneration;
        if (!patched && m_store.ChangedTasksSince(m_nGeneration, changed)) {
            if (WxResult r = Update(day, changed, patched)) return r;
        }
        if (patched) {
            m_nGeneration = generation;
            m_day = day;
            m_nInboxCount = m_lists[static_cast<int>(Box::Inbox)].size();
            m_nTodayCount = CountToday(m_entries[static_cast<int>(Box::Today)]);
            return WX_OK;
        }
    }
    return Rebuild();
}

WxResult BoxLists::Rebuild() {
    std::unique_lock lock(m_store.Mutex(), std::try_to_lock);
    if (!lock) return WX_S_STORE_BUSY;
    PlanningDay day;
    if (WxResult r = PlanningDay::FromNow(day)) return r;
    // The old entries keep their capacity for the next rebuild.
    if (WxResult r = Build(day, m_building)) return r;
    std::swap(m_entries, m_building);
    std::swap(m_storedToday, m_storedTodayBuilding);
    for (int b = 0; b < kBoxCount; ++b) {
        // The task lists are refilled from the sorted entries, so index i names the same task in
        // both.
        auto& list = m_lists[b];
        list.clear();
        list.reserve(m_entries[b].size());
        for (const Entry& e : m_entries[b]) list.push_back(e.pTask);
    }
    m_nInboxCount = m_lists[static_cast<int>(Box::Inbox)].size();
    m_nTodayCount = CountToday(m_entries[static_cast<int>(Box::Today)]);
    // The generation is read after Build, under the same lock, so no change can slip in between
    // the two.
    m_nGeneration = m_store.Generation();
    m_day = day;
    return WX_OK;
}

}  // namespace wexo
