#pragma once

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

#include "store/records.h"

namespace wexo {

// The planning order: priority descending; then deadline ascending, no
// deadline last; then start ascending, no start last; then creation
// ascending.
bool PlanningLess(const TaskRecord& a, const TaskRecord& b);

// Newest first, by the time the box is about.
inline bool CreatedDescending(const TaskRecord& a, const TaskRecord& b) {
    return a.tCreated > b.tCreated;
}
inline bool CompletedDescending(const TaskRecord& a, const TaskRecord& b) {
    return a.tCompleted > b.tCompleted;
}
inline bool TrashedDescending(const TaskRecord& a, const TaskRecord& b) {
    return a.tTrashed > b.tTrashed;
}

// How a box orders its tasks.
enum class TaskOrder { Planning, CreatedDescending, CompletedDescending, TrashedDescending };

// Sorts items in one of the orders. The sort keys are taken out of the
// records once, so the sort runs over a compact array instead of reaching
// into scattered records at every comparison. Ties keep their input order, so
// a list sorted again comes out the same.
template <typename Item, typename TaskOf>
void SortTasks(std::vector<Item>& items, TaskOrder order, TaskOf taskOf) {
    struct Key {
        std::int32_t nPriority;
        bool bNoEnd;
        std::int64_t tEnd;
        bool bNoStart;
        std::int64_t tStart;
        std::int64_t tCreated;
        std::uint32_t nIndex;
    };
    std::vector<Key> keys;
    keys.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TaskRecord& t = taskOf(items[i]);
        Key key{0, false, 0, false, 0, 0, static_cast<std::uint32_t>(i)};
        switch (order) {
            case TaskOrder::Planning:
                key = Key{t.nPriority, t.tEndAt == 0, t.tEndAt,  t.tStartAt == 0,
                          t.tStartAt,  t.tCreated,    key.nIndex};
                break;
            case TaskOrder::CreatedDescending:
                key.tCreated = t.tCreated;
                break;
            case TaskOrder::CompletedDescending:
                key.tCreated = t.tCompleted;
                break;
            case TaskOrder::TrashedDescending:
                key.tCreated = t.tTrashed;
                break;
        }
        keys.push_back(key);
    }
    if (order == TaskOrder::Planning) {
        std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
            if (a.nPriority != b.nPriority) return a.nPriority > b.nPriority;
            return std::tie(a.bNoEnd, a.tEnd, a.bNoStart, a.tStart, a.tCreated, a.nIndex) <
                   std::tie(b.bNoEnd, b.tEnd, b.bNoStart, b.tStart, b.tCreated, b.nIndex);
        });
    } else {
        std::sort(keys.begin(), keys.end(),
                  [](const Key& a, const Key& b) {
                      return a.tCreated != b.tCreated ? a.tCreated > b.tCreated : a.nIndex < b.nIndex;
                  });
    }
    std::vector<Item> sorted;
    sorted.reserve(items.size());
    for (const Key& key : keys) sorted.push_back(std::move(items[key.nIndex]));
    items = std::move(sorted);
}

}  // namespace wexo
