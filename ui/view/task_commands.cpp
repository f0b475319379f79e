/*
 * Turns the task changes that the views ask for into store calls, and keeps the box board in step
 * with the store. Every command passes its result through Changed, which recounts the boxes
 * (unless a quiet add skips that) and reports the result to onChanged, so listeners hear of
 * failures as well. Commands on an existing task take the store mutex and look the task up by key
 * first. Edit applies a change to a copy, which is written back only when the change reports one.
 * InBox answers from the board's lists without blocking.
 */
#include "view/task_commands.h"

#include <algorithm>
#include <mutex>

#include "domain/occurrences.h"
#include "domain/task_labels.h"

namespace wexo {

TaskCommands::TaskCommands(TaskStore& store, BoxBoard& board) : m_store(store), m_board(board) {}

WxResult TaskCommands::Changed(WxResult result, bool refresh) {
    // The boxes are recounted whether the command worked or not.
    if (refresh) RefreshBoxes();
    // onChanged is optional. It runs after the refresh, so a listener already sees the recounted
    // boxes.
    if (onChanged) onChanged(result);
    return result;
}

void TaskCommands::RefreshBoxes() {
    m_board.Refresh();
}

WxResult TaskCommands::CmdAddTask(TaskRecord& task) {
    return Changed(m_store.AddTask(task, true));
}

WxResult TaskCommands::CmdAddTaskQuiet(TaskRecord& task) {
    // This is the same store call as CmdAddTask, but the boxes are not recounted; onChanged still
    // hears the result.
    return Changed(m_store.AddTask(task, true), false);
}

WxResult TaskCommands::CmdUpdateTask(TaskRecord& task) {
    return Changed(m_store.ModifyTask(task, true));
}

WxResult TaskCommands::CmdCompleteTask(TaskRecord& task, bool completed) {
    // The record is reduced to its key and looked up again, so a record that is not stored fails
    // before the store changes.
    return Complete(KeyOf(task), completed);
}

WxResult TaskCommands::CmdTrashTask(TaskRecord& task, bool trashed) {
    return Trash(KeyOf(task), trashed);
}

WxResult TaskCommands::Complete(const TaskKey& key, bool completed) {
    std::lock_guard lock(m_store.Mutex());
    TaskRecord* task = nullptr;
    WxResult r = StoredTask(m_store, key, task);
    // A key that is not stored stops here with StoredTask's result. The store call runs only after
    // a successful lookup.
    if (r == WX_OK) r = m_store.CompleteTask(key.first, key.second, true, completed);
    return Changed(r);
}

WxResult TaskCommands::Trash(const TaskKey& key, bool trashed) {
    std::lock_guard lock(m_store.Mutex());
    TaskRecord* task = nullptr;
    WxResult r = StoredTask(m_store, key, task);
    if (r == WX_OK) r = m_store.TrashTask(key.first, key.second, true, trashed);
    return Changed(r);
}

WxResult TaskCommands::Delete(const TaskKey& key) {
    return Changed(m_store.DeleteTask(key.first, key.second, true));
}

WxResult TaskCommands::Move(const TaskKey& key, Box from, Box to, DropOutcome& outcome) {
    std::lock_guard lock(m_store.Mutex());
    // outcome starts as Done, so a failed lookup still reports Done, with the error carried in the
    // result.
    outcome = DropOutcome::Done;
    TaskRecord* task = nullptr;
    WxResult r = StoredTask(m_store, key, task);
    if (r == WX_OK) {
        TaskEntry entry{task, nullptr};
        r = DropOnBox(m_store, entry, from, to, *this, outcome);
    }
    return Changed(r);
}

WxResult TaskCommands::Edit(const TaskKey& key, const std::function<bool(TaskRecord&)>& change,
                            bool& changed) {
    std::lock_guard lock(m_store.Mutex());
    changed = false;
    TaskRecord* task = nullptr;
    WxResult r = StoredTask(m_store, key, task);
    if (r != WX_OK) return Changed(r);
    // The change works on a copy, so the stored record stays untouched when the change declines or
    // ModifyTask fails.
    TaskRecord copy = *task;
    // When the change reports nothing to do, the result is WX_OK with changed false, and the boxes
    // are still recounted.
    if (!change(copy)) return Changed(WX_OK);
    r = m_store.ModifyTask(copy, true);
    // changed is true only when the write succeeded.
    changed = r == WX_OK;
    return Changed(r);
}

WxResult TaskCommands::SetProject(const TaskKey& key, const std::string& project, bool& changed) {
    return Edit(
        key,
        [&project](TaskRecord& t) {
            // Setting the same project counts as no change, so nothing is written.
            if (t.sProject == project) return false;
            t.sProject = project;
            return true;
        },
        changed);
}

WxResult TaskCommands::SetContext(const TaskKey& key, const std::string& context, bool& changed) {
    return Edit(
        key,
        [&context](TaskRecord& t) {
            if (t.sContext == context) return false;
            t.sContext = context;
            return true;
        },
        changed);
}

WxResult TaskCommands::ToggleTag(const TaskKey& key, const std::string& tag, bool& changed) {
    return Edit(
        key,
        [&tag](TaskRecord& t) {
            // An existing tag is removed. A new tag is added only while fewer than kMaxTags are
            // present; otherwise the result is WX_OK with changed false.
            auto it = std::find(t.vTags.begin(), t.vTags.end(), tag);
            if (it != t.vTags.end()) {
                t.vTags.erase(it);
                return true;
            }
            if (static_cast<int>(t.vTags.size()) >= kMaxTags) return false;
            t.vTags.push_back(tag);
            return true;
        },
        changed);
}

bool TaskCommands::InBox(const TaskKey& key, Box box) const {
    // try_to_lock means InBox never waits on a store mutex that is held elsewhere.
    std::unique_lock lock(m_store.Mutex(), std::try_to_lock);
    // When the lock is held elsewhere, or the board's lists were built from another store
    // generation, the answer is true: the task is taken to be still in the box.
    if (!lock || m_board.Lists().Generation() != m_store.Generation()) return true;
    for (const TaskRecord* t : m_board.Lists().List(box))
        if (t->sId == key.first && t->sRepeatNo == key.second) return true;
    // Only keys with a repeat number are searched among Today's expanded entries, after the stored
    // list has been checked.
    if (box == Box::Today && !key.second.empty()) {
        // Today shows occurrences of repeating tasks that are not stored.
        std::vector<TaskEntry> shown;
        if (m_board.Lists().ExpandToday(shown) == WX_OK)
            for (const TaskEntry& e : shown) {
                // Generated entries are compared by their generated task, and the others by the
                // stored record.
                const TaskRecord& t = e.Generated() ? e.pGenerated->Task() : *e.pTask;
                if (t.sId == key.first && t.sRepeatNo == key.second) return true;
            }
    }
    return false;
}

}  // namespace wexo
