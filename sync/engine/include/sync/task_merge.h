#pragma once

#include "base/clock.h"
#include "store/records.h"
#include "wire/record_readers.h"

namespace wexo {

// One side of a merge: a version of the task and the time of its last edit.
struct MergeSide {
    const TaskRecord& task;
    UnixTime tEdited;
};

// Three-way merge of a task changed here (local) and at the service
// (remote) since the copy both started from (base; null when not known).
//
// Field by field: a field that changed on one side takes that side's
// value; one that changed on both takes the value of the later edit (times
// have seconds; of two edits in the same second the local one stands: the
// device that merges is the one whose user just made it). The repeat rule and the assignment count
// as one field each. Completion, the Trash, deletion and archiving are fields like the others: a
// deletion on one side holds against edits of other fields on the other. Tags and reminders merge
// as sets: what a side added is kept, what a side removed from the base goes; a reminder kept by
// both is fired when either fired it. Without a base, every field that differs counts as changed on
// both sides, and the sets are joined.
//
// Edit times are known per task, not per field: the documented wire format
// carries one "updated" time per task. The result's tUpdated is the later
// of the two; the identity and the mark are the local side's. The result
// owns copies of its links.
WireTask MergeTask(const MergeSide& local, const TaskRecord* base, const MergeSide& remote);

// True when two versions hold the same fields and links (the mark aside).
bool SameTaskContent(const TaskRecord& a, const TaskRecord& b);

}  // namespace wexo
