#pragma once

#include "store/records.h"

namespace wexo {

// The planning order: priority descending; then deadline ascending, no
// deadline last; then start ascending, no start last; then creation
// ascending.
bool PlanningLess(const TaskRecord& a, const TaskRecord& b);

// Newest first, by the time the box is about.
inline bool CreatedDescending(const TaskRecord& a, const TaskRecord& b) { return a.tCreated > b.tCreated; }
inline bool CompletedDescending(const TaskRecord& a, const TaskRecord& b) {
    return a.tCompleted > b.tCompleted;
}
inline bool TrashedDescending(const TaskRecord& a, const TaskRecord& b) { return a.tTrashed > b.tTrashed; }

}  // namespace wexo
