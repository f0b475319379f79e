#pragma once

#include <functional>
#include <string>

#include "base/result.h"
#include "planning/box_moves.h"
#include "store/task_store.h"
#include "uimodel/box_board.h"

namespace wexo {

// The main window's task commands, through which every window changes
// tasks: each calls the store and then refreshes the boxes (the board and
// its models). Windows name tasks by key; a key of today's occurrence that
// is shown but not stored yet stores it first.
class TaskCommands : public BoxCommands {
public:
    TaskCommands(TaskStore& store, BoxBoard& board);

    WxResult CmdAddTask(TaskRecord& task);
    // Without the refresh (the quick-add window refreshes itself).
    WxResult CmdAddTaskQuiet(TaskRecord& task);
    WxResult CmdUpdateTask(TaskRecord& task);
    WxResult CmdCompleteTask(TaskRecord& task, bool completed) override;
    WxResult CmdTrashTask(TaskRecord& task, bool trashed) override;
    void RefreshBoxes() override;

    // The same by key.
    WxResult Complete(const TaskKey& key, bool completed);
    WxResult Trash(const TaskKey& key, bool trashed);
    WxResult Delete(const TaskKey& key);
    // A task dropped on a box or moved there from a menu.
    WxResult Move(const TaskKey& key, Box from, Box to, DropOutcome& outcome);
    // The context menu's project and context ("" clears) and a tag turned
    // on or off (a sixth tag is not added). `changed` tells whether
    // anything was stored.
    WxResult SetProject(const TaskKey& key, const std::string& project, bool& changed);
    WxResult SetContext(const TaskKey& key, const std::string& context, bool& changed);
    WxResult ToggleTag(const TaskKey& key, const std::string& tag, bool& changed);

    // Whether a stored task is in the list of a box now (after the last
    // refresh).
    bool InBox(const TaskKey& key, Box box) const;

    // Told after every command that changed the store (the status line,
    // tests).
    std::function<void(WxResult)> onChanged;

    TaskStore& Store() { return m_store; }
    BoxBoard& Board() { return m_board; }

private:
    WxResult Changed(WxResult result, bool refresh = true);
    WxResult Edit(const TaskKey& key, const std::function<bool(TaskRecord&)>& change,
                  bool& changed);

    TaskStore& m_store;
    BoxBoard& m_board;
};

}  // namespace wexo
