#pragma once

#include <QAbstractItemModel>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "planning/boxes.h"
#include "planning/grouping.h"
#include "uimodel/task_row.h"

class TaskStore;

namespace wexo {

// Which task rows a refresh must copy again.
struct RowChanges {
    bool bAll = true;                            // every row (a new box, a reload, a new day)
    std::unordered_set<std::uint64_t> idHashes;  // else the rows of these task ids

    bool Covers(const TaskRow& row) const { return bAll || idHashes.count(row.nIdHash); }
};

// The shown box as a two-level model: the groups (top level, in display
// order) and their tasks. A refresh changes rows in place (removed, inserted,
// changed), so that views keep their selection, their scroll position and
// the groups' collapse state. The collapse state is remembered by group
// title, as long as a group of that title is shown.
class TaskListModel : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit TaskListModel(QObject* parent = nullptr);
    ~TaskListModel() override;

    // Brings the rows to the groups of the box, copying the tasks that
    // `changes` names. Call under the store lock with groups built from it.
    // Another box than the last one, or a restart (another grouping),
    // starts afresh, collapse state included.
    void Update(Box box, const std::vector<TaskGroup>& groups, const RowChanges& changes,
                const TaskStore& store, const PlanningDay& day, bool restart = false);
    // Time labels depend on the day and the hour: a new "now" repaints them.
    void SetDay(const PlanningDay& day);

    Box ShownBox() const { return m_box; }
    const TaskRow* RowAt(const QModelIndex& index) const;
    QModelIndex IndexOf(const std::string& id, const std::string& repeatNo) const;
    QModelIndex GroupIndex(const std::string& title) const;
    int TaskCount() const { return m_nTasks; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Group {
        std::string sTitle;
        int nBucket = -1;
        bool bHideHeader = false;
        bool bCollapsed = false;
        int nRow = 0;
        std::vector<std::unique_ptr<TaskRow>> rows;
        std::vector<std::uint64_t> ids;
    };

    std::unique_ptr<Group> MakeGroup(const TaskGroup& group, const TaskStore& store) const;
    void UpdateRows(Group& group, const TaskGroup& source, const RowChanges& changes,
                    const TaskStore& store);
    void Renumber();
    QVariant GroupData(const Group& group, int role) const;
    QVariant TaskData(const TaskRow& row, int role) const;

    Box m_box = Box::Inbox;
    bool m_bHasBox = false;
    PlanningDay m_day;
    std::vector<std::unique_ptr<Group>> m_groups;
    // Collapse state by title, for the titles shown now.
    std::map<std::string, bool> m_collapsed;
    int m_nTasks = 0;
};

}  // namespace wexo
