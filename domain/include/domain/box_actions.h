#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"

class TaskStore;

namespace wexo {

// Runs a series of store changes as one: under the store lock, in one
// transaction. When a step fails the transaction is rolled back and the
// store reloaded from its file, so that neither the file nor memory keeps a
// part of the series; the failing step's result is returned.
WxResult ChangeAllOrNothing(TaskStore& store, const std::function<WxResult()>& steps);

// The list toolbar's Archive: every task of Completed archived (marked for
// sync). All or nothing; count tells how many.
WxResult ArchiveCompleted(TaskStore& store, std::size_t& count);

// The list toolbar's Empty: every task of the Trash deleted for good (marked
// for sync). All or nothing; count tells how many.
WxResult EmptyTrash(TaskStore& store, std::size_t& count);

// What a command does to each task it names.
enum class TaskChange { Complete, Reopen, Trash, Untrash, Delete, Archive };

// The change for every task of the list (keys are (sId, sRepeatNo); one
// named twice is changed once), marked for sync. All or nothing.
WxResult ChangeTasks(TaskStore& store, const std::vector<std::pair<std::string, std::string>>& keys,
                     TaskChange change);

}  // namespace wexo
