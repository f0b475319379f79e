#include "domain/box_actions.h"

#include <mutex>
#include <vector>

#include "store/task_store.h"

namespace wexo {

namespace {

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

}  // namespace wexo
