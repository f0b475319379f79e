#pragma once

#include "base/result.h"
#include "store/task_store.h"

namespace wexo {

// The stored record of a task key. A key naming an occurrence of a
// repeating task that is shown but not stored yet (today's, in Today) is
// stored first: built from its repeating task for that date and added as a
// local change. WX_ERROR_NOT_FOUND when there is no such task or the rule
// does not hit that date. Takes the store lock; the pointer is valid until
// the next store change.
WxResult StoredTask(TaskStore& store, const TaskKey& key, TaskRecord*& task);

}  // namespace wexo
