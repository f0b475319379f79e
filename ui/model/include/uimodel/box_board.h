#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/result.h"
#include "planning/boxes.h"
#include "planning/grouping.h"
#include "uimodel/box_model.h"
#include "uimodel/name_list_model.h"
#include "uimodel/task_list_model.h"

class TaskStore;

namespace wexo {

class TaskSearch;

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
    ~BoxBoard();
    BoxBoard(const BoxBoard&) = delete;
    BoxBoard& operator=(const BoxBoard&) = delete;

    // Shows another box or grouping: the task list starts afresh.
    WxResult Show(Box box, GroupBy mode);
    // Shows what a search for `text` finds in every box instead of the shown
    // box, grouped by box; later refreshes search again, so that the results
    // follow edits and syncs. Show ends the search. An empty text finds
    // nothing.
    WxResult ShowFound(const std::string& text);
    // Builds the search's copy of the texts ahead of the first search (the
    // main window does when the field opens); only tries the store lock.
    void PrepareSearch();
    bool Searching() const { return m_bSearching; }
    const std::string& SearchText() const { return m_sSearch; }
    // Brings every model up to date with the store, in place.
    WxResult Refresh();
    // Once a minute: time labels follow the clock; a new day rebuilds.
    WxResult Tick();

    // The box shown, or the one shown before a search.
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
    WxResult FindLocked(const RowChanges& changes, const PlanningDay& day);

    const TaskStore& m_store;
    BoxLists m_lists;
    Box m_box = Box::Today;
    GroupBy m_mode = GroupBy::Default;
    bool m_bPending = false;
    bool m_bRestart = true;
    bool m_bSearching = false;
    std::string m_sSearch;
    // Built at the first search: it copies the searched texts of every task.
    std::unique_ptr<TaskSearch> m_search;
    std::uint64_t m_nGeneration = 0;
    UnixTime m_tTomorrowStart = 0;
    BoxListModel m_boxes;
    TaskListModel m_tasks;
    NameListModel m_projects;
    NameListModel m_contexts;
    NameListModel m_tags;
};

}  // namespace wexo
