/*
 * Holds the shown box as groups of copied task rows under an invisible root and keeps them in step
 * with freshly built TaskGroups. Update either resets everything (first call, new box or restart)
 * or diffs the group titles and then, through UpdateRows, each kept group's task key hashes,
 * signalling removals, changes and insertions in that order. A group index has a null internal
 * pointer, while a task index carries its Group, whose nRow gives the parent; for that reason
 * Renumber must follow every change to m_groups. Collapse state lives on each Group and, by title,
 * in m_collapsed.
 */
#include "uimodel/task_list_model.h"

#include <QStringList>
#include <functional>
#include <string_view>

#include "domain/task_labels.h"
#include "store/task_store.h"
#include "uimodel/sequence_diff.h"
#include "uimodel/task_roles.h"

namespace wexo {

namespace {

// Past this many separate runs of changes a group is replaced whole: the
// view then keeps its place by the selected task's key.
constexpr std::size_t kMostRunsInPlace = 256;

QString Text(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), utf8.size());
}

QStringList TextList(const std::vector<std::string>& texts) {
    QStringList list;
    list.reserve(static_cast<int>(texts.size()));
    for (const std::string& text : texts) list.push_back(Text(text));
    return list;
}

// Groups are matched between refreshes only by this hash of their title, so a renamed group is
// removed and inserted, and the renamed group starts without its old collapse state.
std::uint64_t TitleHash(const std::string& title) {
    return std::hash<std::string_view>()(title);
}

const TaskRecord& RecordOf(const TaskEntry& entry) {
    // A generated entry reads its task from pGenerated; a stored one reads it from pTask.
    return entry.Generated() ? entry.pGenerated->Task() : *entry.pTask;
}

std::vector<std::uint64_t> EntryIds(const TaskGroup& group) {
    std::vector<std::uint64_t> ids;
    ids.reserve(group.vTasks.size());
    for (const TaskEntry& entry : group.vTasks) {
        const TaskRecord& t = RecordOf(entry);
        // Row identity is the id plus the occurrence key, so each occurrence of a repeating task
        // is a row of its own.
        ids.push_back(TaskKeyHash(t.sId, t.sRepeatNo));
    }
    return ids;
}

}  // namespace

TaskListModel::TaskListModel(QObject* parent) : QAbstractItemModel(parent) {}

TaskListModel::~TaskListModel() = default;

std::unique_ptr<TaskListModel::Group> TaskListModel::MakeGroup(const TaskGroup& source,
                                                               const TaskStore& store) const {
    auto group = std::make_unique<Group>();
    group->sTitle = source.sTitle;
    group->nBucket = source.nBucket;
    group->bHideHeader = source.bHideHeader;
    auto remembered = m_collapsed.find(source.sTitle);
    // A title that is not remembered, or is remembered as open, starts expanded.
    group->bCollapsed = remembered != m_collapsed.end() && remembered->second;
    group->rows.reserve(source.vTasks.size());
    for (const TaskEntry& entry : source.vTasks)
        group->rows.push_back(MakeTaskRow(RecordOf(entry), entry.Generated(), m_box, store));
    // ids stays parallel to rows: position i in both vectors is the same task.
    group->ids = EntryIds(source);
    return group;
}

// Recomputes each group's row number, which parent() and the group indexes depend on, and recounts
// the tasks from scratch.
void TaskListModel::Renumber() {
    m_nTasks = 0;
    for (int i = 0; i < static_cast<int>(m_groups.size()); ++i) {
        m_groups[i]->nRow = i;
        m_nTasks += static_cast<int>(m_groups[i]->rows.size());
    }
}

void TaskListModel::Update(Box box, const std::vector<TaskGroup>& groups, const RowChanges& changes,
                           const TaskStore& store, const PlanningDay& day, bool restart) {
    m_day = day;
    // A reset also clears the remembered collapse state, so a new box or grouping opens with every
    // group expanded.
    if (restart || !m_bHasBox || box != m_box) {
        beginResetModel();
        m_bHasBox = true;
        m_box = box;
        m_collapsed.clear();
        m_groups.clear();
        for (const TaskGroup& group : groups) m_groups.push_back(MakeGroup(group, store));
        Renumber();
        endResetModel();
        return;
    }

    std::vector<std::uint64_t> before, after;
    for (const auto& group : m_groups) before.push_back(TitleHash(group->sTitle));
    for (const TaskGroup& group : groups) after.push_back(TitleHash(group.sTitle));
    // Group title hashes serve as the identities for this diff.
    const SequenceEdits edits = DiffSequences(before, after);
    for (const IndexRun& run : edits.removals) {
        beginRemoveRows(QModelIndex(), run.nFirst, run.nLast);
        m_groups.erase(m_groups.begin() + run.nFirst, m_groups.begin() + run.nLast + 1);
        // Renumber runs inside the remove bracket so that task indexes of the remaining groups
        // report the right parent by the time views hear of the removal.
        Renumber();
        endRemoveRows();
    }
    // The groups that stay follow their source, in place.
    int kept = 0;
    for (int j = 0; j < static_cast<int>(groups.size()); ++j) {
        if (edits.fromOld[j] == -1) continue;
        // After the removals, the kept groups sit in m_groups in the same order as their new
        // positions, so counting kept while walking the new positions that have a source finds
        // each group.
        Group& group = *m_groups[kept++];
        const TaskGroup& source = groups[j];
        // Only the bucket and the header flag can differ for a kept group, because its title is
        // its identity.
        if (group.nBucket != source.nBucket || group.bHideHeader != source.bHideHeader) {
            group.nBucket = source.nBucket;
            group.bHideHeader = source.bHideHeader;
            // nRow is valid here because Renumber ran after each removal and no insertion has
            // happened yet.
            const QModelIndex at = createIndex(group.nRow, 0, nullptr);
            emit dataChanged(at, at, {GroupBucketRole, GroupHeaderHiddenRole});
        }
        UpdateRows(group, source, changes, store);
    }
    for (const IndexRun& run : edits.insertions) {
        beginInsertRows(QModelIndex(), run.nFirst, run.nLast);
        // Each run holds ascending new positions, and every group before them already matches, so
        // inserting at j puts the group at its new place.
        for (int j = run.nFirst; j <= run.nLast; ++j)
            m_groups.insert(m_groups.begin() + j, MakeGroup(groups[j], store));
        Renumber();
        endInsertRows();
    }
    // Recounts m_nTasks from the groups, whatever UpdateRows added along the way, and also covers
    // the case with no group insertions.
    Renumber();

    // Only the titles shown now are remembered.
    std::map<std::string, bool> collapsed;
    for (const auto& group : m_groups)
        if (group->bCollapsed) collapsed[group->sTitle] = true;
    m_collapsed = std::move(collapsed);
}

void TaskListModel::UpdateRows(Group& group, const TaskGroup& source, const RowChanges& changes,
                               const TaskStore& store) {
    // The group's index, used as the parent of its task rows.
    const QModelIndex parent = createIndex(group.nRow, 0, nullptr);
    std::vector<std::uint64_t> ids = EntryIds(source);
    SequenceEdits edits = DiffSequences(group.ids, ids);
    // When the diff would take more than kMostRunsInPlace separate runs, the group is emptied in
    // one removal and diffed again against the empty list, which gives a single insertion run of
    // every task and leaves no kept rows to compare.
    if (edits.removals.size() + edits.insertions.size() > kMostRunsInPlace) {
        // Cheaper and no worse for the view than thousands of single moves.
        if (!group.rows.empty()) {
            beginRemoveRows(parent, 0, static_cast<int>(group.rows.size()) - 1);
            group.rows.clear();
            group.ids.clear();
            endRemoveRows();
        }
        edits = DiffSequences(group.ids, ids);
    }
    for (const IndexRun& run : edits.removals) {
        beginRemoveRows(parent, run.nFirst, run.nLast);
        // rows and ids are erased together so they stay parallel; the runs are descending, so
        // later runs keep their positions.
        group.rows.erase(group.rows.begin() + run.nFirst, group.rows.begin() + run.nLast + 1);
        group.ids.erase(group.ids.begin() + run.nFirst, group.ids.begin() + run.nLast + 1);
        endRemoveRows();
    }
    // Rows that stayed and whose task changed are copied again; the view
    // hears of them in runs.
    int changedFirst = -1;
    // flush sends one dataChanged for the pending run of recopied rows, ending at end, and clears
    // that run.
    const auto flush = [&](int end) {
        if (changedFirst < 0) return;
        emit dataChanged(createIndex(changedFirst, 0, &group), createIndex(end, 0, &group));
        changedFirst = -1;
    };
    int position = 0;
    // After the removals, the kept rows sit at 0, 1, 2 in new order, so position walks them while
    // j walks the new positions; for example, fromOld [-1, 0, 1] compares rows 0 and 1 with source
    // entries 1 and 2. Changes are signalled at positions before any insertion, which is why
    // insertions come last.
    for (int j = 0; j < static_cast<int>(ids.size()); ++j) {
        if (edits.fromOld[j] == -1) continue;
        std::unique_ptr<TaskRow>& row = group.rows[position];
        // Covers reads the old row's id hash; a RowChanges with bAll recopies every kept row.
        if (changes.Covers(*row)) {
            const TaskEntry& entry = source.vTasks[j];
            row = MakeTaskRow(RecordOf(entry), entry.Generated(), m_box, store);
            if (changedFirst < 0) changedFirst = position;
        } else {
            // An unchanged row ends the current run of changed rows.
            flush(position - 1);
        }
        ++position;
    }
    flush(position - 1);
    for (const IndexRun& run : edits.insertions) {
        beginInsertRows(parent, run.nFirst, run.nLast);
        for (int j = run.nFirst; j <= run.nLast; ++j) {
            const TaskEntry& entry = source.vTasks[j];
            group.rows.insert(group.rows.begin() + j,
                              MakeTaskRow(RecordOf(entry), entry.Generated(), m_box, store));
            group.ids.insert(group.ids.begin() + j, ids[j]);
        }
        m_nTasks += run.nLast - run.nFirst + 1;
        endInsertRows();
    }
}

void TaskListModel::SetDay(const PlanningDay& day) {
    m_day = day;
    for (const auto& group : m_groups) {
        if (group->rows.empty()) continue;
        const QModelIndex parent = createIndex(group->nRow, 0, nullptr);
        // Nothing is recopied: TaskData builds the time labels from m_day on each request, so
        // signalling the label roles of every task row is enough. Empty groups are skipped because
        // they have no first row to index.
        emit dataChanged(
            index(0, 0, parent), index(static_cast<int>(group->rows.size()) - 1, 0, parent),
            {StartTextRole, StartToneRole, DeadlineTextRole, DeadlineToneRole, AccessibleTextRole});
    }
}

const TaskRow* TaskListModel::RowAt(const QModelIndex& index) const {
    // Only task indexes carry a Group pointer; a group index gives null.
    if (!index.isValid() || !index.internalPointer()) return nullptr;
    const auto* group = static_cast<const Group*>(index.internalPointer());
    // Refuses an index whose row lies outside the group's current rows.
    if (index.row() < 0 || index.row() >= static_cast<int>(group->rows.size())) return nullptr;
    return group->rows[index.row()].get();
}

QModelIndex TaskListModel::IndexOf(const std::string& id, const std::string& repeatNo) const {
    const std::uint64_t hash = TaskKeyHash(id, repeatNo);
    for (const auto& group : m_groups)
        for (int i = 0; i < static_cast<int>(group->ids.size()); ++i)
            if (group->ids[i] == hash && group->rows[i]->sId == id &&
                group->rows[i]->sRepeatNo == repeatNo)
                return createIndex(i, 0, group.get());
    return {};
}

QModelIndex TaskListModel::GroupIndex(const std::string& title) const {
    for (const auto& group : m_groups)
        if (group->sTitle == title) return createIndex(group->nRow, 0, nullptr);
    return {};
}

QModelIndex TaskListModel::index(int row, int column, const QModelIndex& parent) const {
    // There is only column 0.
    if (column != 0 || row < 0) return {};
    if (!parent.isValid()) {
        if (row >= static_cast<int>(m_groups.size())) return {};
        return createIndex(row, 0, nullptr);
    }
    // Only group indexes, with a null pointer, have task children; a task index as parent yields
    // no index.
    if (parent.internalPointer() || parent.row() >= static_cast<int>(m_groups.size())) return {};
    Group* group = m_groups[parent.row()].get();
    if (row >= static_cast<int>(group->rows.size())) return {};
    return createIndex(row, 0, group);
}

QModelIndex TaskListModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || !child.internalPointer()) return {};
    const auto* group = static_cast<const Group*>(child.internalPointer());
    // nRow gives the parent's row without a search, which is why Renumber must follow every change
    // to m_groups.
    return createIndex(group->nRow, 0, nullptr);
}

int TaskListModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(m_groups.size());
    if (parent.internalPointer() || parent.column() != 0 ||
        parent.row() >= static_cast<int>(m_groups.size()))
        return 0;
    return static_cast<int>(m_groups[parent.row()]->rows.size());
}

int TaskListModel::columnCount(const QModelIndex&) const {
    return 1;
}

Qt::ItemFlags TaskListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Group headers are enabled but not selectable.
    if (!index.internalPointer()) return Qt::ItemIsEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // The Trash gets no check box, in line with CheckStateRole answering nothing there.
    if (m_box != Box::Trash) flags |= Qt::ItemIsUserCheckable;
    const TaskRow* row = RowAt(index);
    if (row && row->bCanDrag) flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QVariant TaskListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (!index.internalPointer()) {
        if (index.row() >= static_cast<int>(m_groups.size())) return {};
        return GroupData(*m_groups[index.row()], role);
    }
    const TaskRow* row = RowAt(index);
    return row ? TaskData(*row, role) : QVariant();
}

QVariant TaskListModel::GroupData(const Group& group, int role) const {
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return Text(group.sTitle);
        case RowKindRole:
            return static_cast<int>(RowKind::Group);
        case GroupCollapsedRole:
            return group.bCollapsed;
        case GroupBucketRole:
            return group.nBucket;
        case GroupHeaderHiddenRole:
            return group.bHideHeader;
        default:
            return {};
    }
}

QVariant TaskListModel::TaskData(const TaskRow& row, int role) const {
    const auto details = [&row]() -> const TaskRow::Details* { return row.pDetails.get(); };
    const auto startLabel = [&] {
        TimeLabel label;
        StartLabel(row.LabelRecord(), m_box, m_day, label);
        return label;
    };
    const auto deadlineLabel = [&] {
        TimeLabel label;
        DeadlineLabel(row.LabelRecord(), m_day, label);
        return label;
    };
    switch (role) {
        case Qt::DisplayRole:
            return Text(row.sTitle);
        case Qt::CheckStateRole:
            if (m_box == Box::Trash) return {};
            // The check state follows the box: every row in Completed is checked and every row
            // elsewhere is unchecked.
            return m_box == Box::Completed ? Qt::Checked : Qt::Unchecked;
        case RowKindRole:
            return static_cast<int>(RowKind::Task);
        case TaskIdRole:
            return Text(row.sId);
        case TaskRepeatNoRole:
            return Text(row.sRepeatNo);
        case GeneratedRole:
            return row.bGenerated;
        case MarkedRole:
            return row.bMarked;
        case PriorityRole:
            return row.nPriority;
        case StartTextRole:
            // Labels are built on each request from the row's copied times, the box and m_day,
            // which is why SetDay needs no recopy.
            return Text(startLabel().sText);
        case StartToneRole:
            return static_cast<int>(startLabel().tone);
        case DeadlineTextRole:
            return Text(deadlineLabel().sText);
        case DeadlineToneRole:
            return static_cast<int>(deadlineLabel().tone);
        case RepeatingRole:
            return row.bRepeating;
        case RepeatTextRole:
            // Details exist only on rows that have the rarer parts, so a missing Details answers
            // empty.
            return details() ? Text(details()->sRuleText) : QString();
        case HasNotesRole:
            return row.bHasNotes;
        case NotesRole:
            return details() ? Text(details()->sNotes) : QString();
        case HasReminderRole:
            return row.bPopupReminder;
        case ReminderLinesRole:
            return details() ? TextList(details()->vReminderLines) : QStringList();
        case ForwardedRole:
            return row.bForwarded;
        case ForwardLinesRole:
            return details() ? TextList(details()->vForwardLines) : QStringList();
        case ContextRole:
            return Text(row.sContext);
        case ProjectRole:
            return Text(row.sProject);
        case TagsRole:
            return TextList(row.vTags);
        case CanDragRole:
            return row.bCanDrag;
        case AccessibleTextRole:
        // The list's own AccessibleTextRole and Qt's give the same text; for example, the title
        // "Call" with the start label "Today" and an empty deadline gives "Call, Today".
        case Qt::AccessibleTextRole: {
            QString text = Text(row.sTitle);
            const TimeLabel start = startLabel();
            const TimeLabel deadline = deadlineLabel();
            if (!start.sText.empty()) text += QStringLiteral(", ") + Text(start.sText);
            if (!deadline.sText.empty()) text += QStringLiteral(", ") + Text(deadline.sText);
            return text;
        }
        default:
            return {};
    }
}

bool TaskListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only a group row's collapse flag can be set; task rows and other roles are refused.
    if (role != GroupCollapsedRole || !index.isValid() || index.internalPointer() ||
        index.row() >= static_cast<int>(m_groups.size()))
        return false;
    Group& group = *m_groups[index.row()];
    group.bCollapsed = value.toBool();
    // Recording the state by title lets it survive refreshes that keep a group with that title.
    m_collapsed[group.sTitle] = group.bCollapsed;
    emit dataChanged(index, index, {GroupCollapsedRole});
    return true;
}

// Only some roles get names for declarative views; the others are reached by number.
QHash<int, QByteArray> TaskListModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractItemModel::roleNames();
    names[RowKindRole] = "kind";
    names[GroupCollapsedRole] = "collapsed";
    names[TaskIdRole] = "taskId";
    names[TaskRepeatNoRole] = "repeatNo";
    names[StartTextRole] = "startText";
    names[DeadlineTextRole] = "deadlineText";
    names[PriorityRole] = "priority";
    names[TagsRole] = "tags";
    return names;
}

}  // namespace wexo
