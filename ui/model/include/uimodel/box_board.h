#pragma once

#include <cstdint>

#include "base/result.h"
#include "planning/boxes.h"
#include "planning/grouping.h"
#include "uimodel/box_model.h"
#include "uimodel/name_list_model.h"
#include "uimodel/task_list_model.h"

class TaskStore;

namespace wexo {

// What the main window shows of the store: the eight box lists with their
// counts, the shown box grouped, and the project, context and tag names,
// as models that views read without touching a record.
//
// Refresh only tries the store lock. While a sync merge holds it, the models
// keep what they show and Pending() says a refresh is owed; the caller tries
// again later (the main window's clock does).
class BoxBoard {
public:
    explicit BoxBoard(const TaskStore& store);
    BoxBoard(const BoxBoard&) = delete;
    BoxBoard& operator=(const BoxBoard&) = delete;

    // Shows another box or grouping: the task list starts afresh.
    WxResult Show(Box box, GroupBy mode);
    // Brings every model up to date with the store, in place.
    WxResult Refresh();
    // Once a minute: time labels follow the clock; a new day rebuilds.
    WxResult Tick();

    Box ShownBox() const { return m_box; }
    GroupBy Grouping() const { return m_mode; }
    bool Pending() const { return m_bPending; }
    // The store generation the models were last brought to.
    std::uint64_t Generation() const { return m_nGeneration; }
    const BoxLists& Lists() const { return m_lists; }

    BoxListModel& Boxes() { return m_boxes; }
    TaskListModel& Tasks() { return m_tasks; }
    NameListModel& Projects() { return m_projects; }
    NameListModel& Contexts() { return m_contexts; }
    NameListModel& Tags() { return m_tags; }

private:
    WxResult RefreshLocked(bool all);
    void RefreshNames();

    const TaskStore& m_store;
    BoxLists m_lists;
    Box m_box = Box::Today;
    GroupBy m_mode = GroupBy::Default;
    bool m_bPending = false;
    bool m_bRestart = true;
    std::uint64_t m_nGeneration = 0;
    UnixTime m_tTomorrowStart = 0;
    BoxListModel m_boxes;
    TaskListModel m_tasks;
    NameListModel m_projects;
    NameListModel m_contexts;
    NameListModel m_tags;
};

}  // namespace wexo
