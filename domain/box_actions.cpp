/*
 * Runs changes to several tasks as one store transaction each. ChangeAllOrNothing holds the store
 * mutex, opens a StoreTransaction, runs the steps and commits, and reloads the store from the file
 * when anything failed. ArchiveCompleted, EmptyTrash and ChangeTasks all go through it, so either
 * every named task changes or none does.
 */
#include "domain/box_actions.h"

#include <mutex>
#include <set>
#include <vector>

#include "store/task_store.h"

namespace wexo {

namespace {

// Keys are copied out first because archiving or deleting changes the map being walked.
std::vector<TaskKey> KeysOf(const TaskMap& map) {
    std::vector<TaskKey> keys;
    keys.reserve(map.size());
    for (const auto& [key, task] : map) keys.push_back(key);
    return keys;
}

}  // namespace

WxResult ChangeAllOrNothing(TaskStore& store, const std::function<WxResult()>& steps) {
    std::lock_guard lock(store.Mutex());
    WxResult status;
    {
        StoreTransaction transaction(store);
        status = transaction.Status();
        // Steps run only when the transaction opened, and the commit runs only after all steps
        // succeed.
        if (status == WX_OK) status = steps();
        if (status == WX_OK) status = transaction.Commit();
    }
    // The steps changed memory as they went; the file has none of it now.
    if (status != WX_OK) store.ReloadStore();
    return status;
}

WxResult ArchiveCompleted(TaskStore& store, std::size_t& count) {
    std::lock_guard lock(store.Mutex());
    const std::vector<TaskKey> keys = KeysOf(store.CompletedTasks());
    count = 0;
    WxResult status = ChangeAllOrNothing(store, [&] {
        for (const TaskKey& key : keys)
            if (WxResult r = store.ArchiveTask(key.first, key.second, true)) return r;
        return WX_OK;
    });
    // count stays 0 unless the whole transaction committed.
    if (status == WX_OK) count = keys.size();
    return status;
}

WxResult EmptyTrash(TaskStore& store, std::size_t& count) {
    std::lock_guard lock(store.Mutex());
    const std::vector<TaskKey> keys = KeysOf(store.TrashTasks());
    count = 0;
    WxResult status = ChangeAllOrNothing(store, [&] {
        for (const TaskKey& key : keys)
            if (WxResult r = store.DeleteTask(key.first, key.second, true)) return r;
        return WX_OK;
    });
    if (status == WX_OK) count = keys.size();
    return status;
}

WxResult ChangeTasks(TaskStore& store, const std::vector<TaskKey>& keys, TaskChange change) {
    return ChangeAllOrNothing(store, [&] {
        std::set<TaskKey> done;
        for (const TaskKey& key : keys) {
            // A key named twice is changed only once.
            if (!done.insert(key).second) continue;
            const auto& [id, repeatNo] = key;
            WxResult r = WX_OK;
            switch (change) {
                case TaskChange::Complete:
                    r = store.CompleteTask(id, repeatNo, true, true);
                    break;
                case TaskChange::Reopen:
                    r = store.CompleteTask(id, repeatNo, true, false);
                    break;
                case TaskChange::Trash:
                    r = store.TrashTask(id, repeatNo, true, true);
                    break;
                case TaskChange::Untrash:
                    r = store.TrashTask(id, repeatNo, true, false);
                    break;
                case TaskChange::Delete:
                    r = store.DeleteTask(id, repeatNo, true);
                    break;
                case TaskChange::Archive:
                    r = store.ArchiveTask(id, repeatNo, true);
                    break;
            }
            if (r != WX_OK) return r;
        }
        return WX_OK;
    });
}

}  // namespace wexo
