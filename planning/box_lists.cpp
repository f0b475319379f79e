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

std::uint64_t KeyHash(const std::string& id, const std::string& repeatNo) {
    const std::uint64_t h = std::hash<std::string_view>()(id);
    return h ^
           (std::hash<std::string_view>()(repeatNo) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

// A time of 0 (not set) sorts after every set time.
std::int64_t SetFirst(UnixTime t) {
    return t == 0 ? std::numeric_limits<std::int64_t>::max() : t;
}

BoxLists::Entry EntryFor(Box box, TaskRecord* task, std::uint64_t keyHash) {
    BoxLists::Entry e;
    e.pTask = task;
    e.nKeyHash = keyHash;
    e.bRepeating = !task->sMode.empty();
    switch (OrderOfBox(box)) {
        case TaskOrder::Planning:
            e.nOrder[0] = -static_cast<std::int64_t>(task->nPriority);
            e.nOrder[1] = SetFirst(task->tEndAt);
            e.nOrder[2] = SetFirst(task->tStartAt);
            e.nOrder[3] = task->tCreated;
            break;
        case TaskOrder::CreatedDescending:
            e.nOrder[0] = -task->tCreated;
            break;
        case TaskOrder::CompletedDescending:
            e.nOrder[0] = -task->tCompleted;
            break;
        case TaskOrder::TrashedDescending:
            e.nOrder[0] = -task->tTrashed;
            break;
    }
    return e;
}

// The box's order, ties broken by the task's key so that the order is the
// same however the list came about. Only entries of live records are
// compared.
bool EntryLess(const BoxLists::Entry& a, const BoxLists::Entry& b) {
    for (int i = 0; i < 4; ++i)
        if (a.nOrder[i] != b.nOrder[i]) return a.nOrder[i] < b.nOrder[i];
    if (int c = a.pTask->sId.compare(b.pTask->sId)) return c < 0;
    return a.pTask->sRepeatNo < b.pTask->sRepeatNo;
}

// The boxes Inbox .. Waiting for an active task is in (Today and Scheduled
// may both hold a repeating task).
int ActiveBoxes(const TaskRecord& task, UnixTime tomorrowStart, Box boxes[2]) {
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

void BoxLists::Place(Box box, TaskRecord* task, std::uint64_t keyHash) {
    auto& entries = m_entries[static_cast<int>(box)];
    auto& list = m_lists[static_cast<int>(box)];
    const Entry entry = EntryFor(box, task, keyHash);
    const auto at = std::lower_bound(entries.begin(), entries.end(), entry, EntryLess);
    const auto index = at - entries.begin();
    entries.insert(at, entry);
    list.insert(list.begin() + index, task);
}

void BoxLists::Build(const PlanningDay& day, EntryLists& entries) const {
    for (auto& list : entries) list.clear();
    const auto add = [&entries](Box box, TaskRecord* task, std::uint64_t keyHash) {
        entries[static_cast<int>(box)].push_back(EntryFor(box, task, keyHash));
    };
    Box boxes[2];
    for (const auto& [key, task] : m_store.ActiveTasks()) {
        const int n = ActiveBoxes(*task, day.tTomorrowStart, boxes);
        if (n == 0) continue;
        const std::uint64_t keyHash = KeyHash(key.first, key.second);
        for (int i = 0; i < n; ++i) add(boxes[i], task.get(), keyHash);
    }
    for (const auto& [key, task] : m_store.CompletedTasks())
        add(Box::Completed, task.get(), KeyHash(key.first, key.second));
    for (const auto& [key, task] : m_store.TrashTasks())
        add(Box::Trash, task.get(), KeyHash(key.first, key.second));
    for (auto& list : entries) std::sort(list.begin(), list.end(), EntryLess);
}

bool BoxLists::Update(const PlanningDay& day, const std::vector<TaskKey>& changed) {
    std::vector<std::uint64_t> hashes;
    hashes.reserve(changed.size());
    for (const TaskKey& key : changed) hashes.push_back(KeyHash(key.first, key.second));
    std::sort(hashes.begin(), hashes.end());
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    if (hashes.size() > kMostChangesPatched) return false;

    // Out with every entry of a changed task (its record may be gone), in
    // again with what the store holds now.
    for (int b = 0; b < kBoxCount; ++b) {
        auto& entries = m_entries[b];
        auto& list = m_lists[b];
        std::size_t kept = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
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
    Box boxes[2];
    for (const TaskKey& key : keys) {
        const std::uint64_t keyHash = KeyHash(key.first, key.second);
        if (auto it = m_store.ActiveTasks().find(key); it != m_store.ActiveTasks().end()) {
            const int n = ActiveBoxes(*it->second, day.tTomorrowStart, boxes);
            for (int i = 0; i < n; ++i) Place(boxes[i], it->second.get(), keyHash);
        } else if (auto c = m_store.CompletedTasks().find(key);
                   c != m_store.CompletedTasks().end()) {
            Place(Box::Completed, c->second.get(), keyHash);
        } else if (auto t = m_store.TrashTasks().find(key); t != m_store.TrashTasks().end()) {
            Place(Box::Trash, t->second.get(), keyHash);
        }
    }
    return true;
}

WxResult BoxLists::CountToday(const PlanningDay& day, const std::vector<Entry>& today,
                              std::size_t& count) const {
    std::size_t n = 0;
    for (const Entry& e : today) {
        if (!e.bRepeating) {
            ++n;
            continue;
        }
        const TaskRecord& task = *e.pTask;
        if (!task.sRepeatNo.empty() || !task.vAssignItems.empty()) continue;
        TaskRecord* stored = nullptr;
        if (m_store.FindTask(task.sId, day.sTodayKey, stored) == WX_OK) continue;
        bool hits = false;
        if (WxResult r = RuleHits(task, day.tNow, hits)) return r;
        if (hits) ++n;
    }
    count = n;
    return WX_OK;
}

WxResult BoxLists::Recount(const PlanningDay& day) {
    std::size_t today = 0;
    if (WxResult r = CountToday(day, m_entries[static_cast<int>(Box::Today)], today)) return r;
    m_nInboxCount = m_lists[static_cast<int>(Box::Inbox)].size();
    m_nTodayCount = today;
    return WX_OK;
}

WxResult BoxLists::Refresh() {
    std::unique_lock lock(m_store.Mutex(), std::try_to_lock);
    if (!lock) return WX_S_STORE_BUSY;
    PlanningDay day;
    if (WxResult r = PlanningDay::FromNow(day)) return r;
    const std::uint64_t generation = m_store.Generation();
    if (m_nGeneration != 0 && day.tTomorrowStart == m_tTomorrowStart) {
        if (generation == m_nGeneration) return Recount(day);
        std::vector<TaskKey> changed;
        if (m_store.ChangedTasksSince(m_nGeneration, changed) && Update(day, changed)) {
            m_nGeneration = generation;
            return Recount(day);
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
    EntryLists& entries = m_building;
    Build(day, entries);
    std::size_t today = 0;
    if (WxResult r = CountToday(day, entries[static_cast<int>(Box::Today)], today)) return r;
    std::swap(m_entries, m_building);
    for (int b = 0; b < kBoxCount; ++b) {
        auto& list = m_lists[b];
        list.clear();
        list.reserve(m_entries[b].size());
        for (const Entry& e : m_entries[b]) list.push_back(e.pTask);
    }
    m_nInboxCount = m_lists[static_cast<int>(Box::Inbox)].size();
    m_nTodayCount = today;
    m_nGeneration = m_store.Generation();
    m_tTomorrowStart = day.tTomorrowStart;
    return WX_OK;
}

}  // namespace wexo
