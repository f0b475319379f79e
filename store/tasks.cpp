/*
 * Keeps the tasks in memory and in their database tables, and writes each change to both. Records
 * live in one of four maps chosen by state (active, completed, trash, removed). m_taskIndex maps
 * views of each id and repeat number to the record's map and node, so a lookup need not know where
 * the task is. Reminders and assign items are owned per task in m_reminders and m_assignItems, and
 * records point at them. Each mutation takes m_csStore, writes SQL in a transaction, updates
 * memory only after the commit, and then adds the task to a journal that readers query by
 * generation.
 */
#include <algorithm>

#include "row_reader.h"
#include "store/task_store.h"
#include "task_record_pool.h"
#include "task_rules.h"

// Replaced by SaveUserInfo only after its transaction commits.
UserInfo g_UserInfo;

namespace {

// The 29 columns here must match, one for one and in order, the values WriteTaskRow passes for an
// insert.
constexpr std::string_view kInsertTask =
    "INSERT INTO task( id, title, notes, start_at, end_at, all_day, context, project, priority, "
    "attribute, "
    "completed, trashed, archived, deleted, created, updated, forworded_by, repeat_no, hidden, "
    "status_log, "
    "assignment_autocomplete, assignment_attribute, cycle, mode, ends_on, month, day, week, date ) "
    "VALUES ( "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";

// The values for the SET columns come first and id and repeat_no last, for the WHERE clause.
// repeat_no is also set, to the value the row already has.
constexpr std::string_view kUpdateTask =
    "UPDATE task SET title = ?, notes = ?, start_at = ?, end_at = ?, all_day = ?, context = ?, "
    "project = ?, "
    "priority = ?, attribute = ?, completed = ?, trashed = ?, archived = ?, deleted = ?, created = "
    "?, "
    "updated = ?, forworded_by = ?, repeat_no = ?, hidden = ?, status_log = ?, "
    "assignment_autocomplete = ?, "
    "assignment_attribute = ?, cycle = ?, mode = ?, ends_on = ?, month = ?, day = ?, week = ?, "
    "date = ? "
    "WHERE id = ? and repeat_no = ?;";

// Values of status_log. Empty means the record matches the service. Local adds, edits, completion
// or trash, deletion and archiving each leave their own mark.
constexpr const char* kMarkAdd = "ADD";
constexpr const char* kMarkModify = "MOD";
constexpr const char* kMarkPost = "post";
constexpr const char* kMarkDelete = "DEL";
constexpr const char* kMarkArchive = "ACH";

// Deep-copies a task's links and skips null entries, so the store owns every link it points at.
template <typename Item>
std::vector<std::unique_ptr<Item>> CopyLinks(const std::vector<Item*>& links,
                                             const TaskRecord& task) {
    std::vector<std::unique_ptr<Item>> copies;
    copies.reserve(links.size());
    for (const Item* link : links) {
        if (!link) continue;
        auto copy = std::make_unique<Item>(*link);
        // Links belong to the task they are written with: a new task gets its
        // identifier only when it is added, after its reminders were made.
        copy->sTaskId = task.sId;
        copy->sRepeatNo = task.sRepeatNo;
        copies.push_back(std::move(copy));
    }
    return copies;
}

// Non-owning pointers into items. They stay valid while the unique_ptrs live, including after that
// vector is moved into the store's lists.
template <typename Item>
std::vector<Item*> Pointers(const std::vector<std::unique_ptr<Item>>& items) {
    std::vector<Item*> pointers;
    pointers.reserve(items.size());
    for (const auto& item : items) pointers.push_back(item.get());
    return pointers;
}

}  // namespace

// Records from the pool go back to it; records without a pool are deleted normally.
void TaskRecordDeleter::operator()(TaskRecord* task) const {
    if (pool)
        pool->Delete(task);
    else
        delete task;
}

// Mixes the repeat number's hash into the id's hash, so that instances of one id with different
// repeat numbers land in different buckets.
size_t TaskStore::TaskKeyViewHash::operator()(const TaskKeyView& key) const {
    const size_t h = std::hash<std::string_view>()(key.id);
    return h ^ (std::hash<std::string_view>()(key.repeatNo) + 0x9e3779b97f4a7c15ULL + (h << 6) +
                (h >> 2));
}

// Tasks first: the links then go straight to their task, one pass over each
// table, without collecting them by task first.
WxResult TaskStore::LoadStore() {
    // Tasks load before their links, so that tags, reminders and assign items find their task in
    // the index as each row arrives. The loop stops at the first failing table, and ForgetChanges
    // still runs, so readers rebuild from whatever was loaded.
    std::lock_guard lock(m_csStore);
    using Loader = WxResult (TaskStore::*)();
    constexpr Loader loaders[] = {&TaskStore::LoadContexts,    &TaskStore::LoadTags,
                                  &TaskStore::LoadProjects,    &TaskStore::LoadTasks,
                                  &TaskStore::LoadTaskTags,    &TaskStore::LoadReminders,
                                  &TaskStore::LoadAssignItems, &TaskStore::LoadContacts};
    WxResult status = WX_OK;
    for (Loader load : loaders) {
        status = (this->*load)();
        if (status != WX_OK) break;
    }
    ForgetChanges();
    return status;
}

// The outer lambda is called with the query and builds one RowReader for it; the lambda it returns
// reads each row into a new pool record. Rows read before a failure are still filed, since
// FileLoadedTasks runs whatever the status.
WxResult TaskStore::LoadTasks() {
    const char* codePage = StoredTextCodePage();
    std::vector<TaskPtr> loaded;
    const WxResult status =
        QueryRecords("select * from task;", [&, this, codePage](const CppSQLite3Query& query) {
            const RowReader<TaskRecord> reader(query, codePage);
            return [&, this, reader](const CppSQLite3Query&) {
                TaskPtr task(m_pool->New(), TaskRecordDeleter{m_pool.get()});
                reader.Read(*task);
                loaded.push_back(std::move(task));
            };
        });
    FileLoadedTasks(loaded);
    return status;
}

// In key order every collection grows at its end, which costs no search.
// Of several rows with one key (the table does not forbid them) the last
// stands, as if each had been filed over the one before.
void TaskStore::FileLoadedTasks(std::vector<TaskPtr>& loaded) {
    // Sorted by the first bytes of the id, held beside each entry, so that
    // most comparisons do not reach into the records.
    struct Entry {
        std::uint64_t nPrefix;
        std::uint32_t nRow;
    };
    // Packs the first eight bytes of the id big-endian and pads with zeros, so that comparing
    // prefixes agrees with comparing bytes. For example, "ab" gives 0x6162000000000000, which
    // sorts below "abc" at 0x6162630000000000.
    const auto prefix = [](const std::string& id) {
        std::uint64_t value = 0;
        for (size_t i = 0; i < 8; ++i)
            value = value << 8 | (i < id.size() ? static_cast<unsigned char>(id[i]) : 0);
        return value;
    };
    std::vector<Entry> order(loaded.size());
    for (size_t i = 0; i < loaded.size(); ++i)
        order[i] = {prefix(loaded[i]->sId), static_cast<std::uint32_t>(i)};
    std::sort(order.begin(), order.end(), [&loaded](const Entry& a, const Entry& b) {
        // Equal prefixes, such as long ids sharing eight bytes, fall back to comparing the full id
        // and repeat number. Ties go to row order, so later rows sort after earlier ones.
        if (a.nPrefix != b.nPrefix) return a.nPrefix < b.nPrefix;
        const TaskRecord& x = *loaded[a.nRow];
        const TaskRecord& y = *loaded[b.nRow];
        if (int c = x.sId.compare(y.sId)) return c < 0;
        if (int c = x.sRepeatNo.compare(y.sRepeatNo)) return c < 0;
        return a.nRow < b.nRow;
    });
    // When the index already holds tasks, each loaded key first removes the record it replaces, so
    // no key is indexed twice.
    const bool replacing = !m_taskIndex.empty();
    m_taskIndex.reserve(m_taskIndex.size() + loaded.size());
    for (size_t i = 0; i < order.size(); ++i) {
        TaskPtr& task = loaded[order[i].nRow];
        // A record is skipped when the next entry is the same task. For three rows of one task,
        // only the third is filed.
        if (i + 1 < order.size() && task->SameTask(*loaded[order[i + 1].nRow])) continue;
        TaskKey key = KeyOf(*task);
        if (replacing) TakeTask(key);
        TaskMap* target = TargetOf(*task, kFileByState);
        // Keys arrive in ascending order, so the end is the right hint, and insertion costs no
        // search while a map only grows.
        const auto node = target->emplace_hint(target->end(), std::move(key), std::move(task));
        m_taskIndex.emplace(TaskKeyView{node->first.first, node->first.second},
                            TaskPlace{target, node});
    }
    loaded.clear();
}

WxResult TaskStore::LoadTaskTags() {
    // Each tag row is appended to its task's tags; rows for tasks not in memory are dropped. The
    // mutable link is reused for every row.
    return QueryRecords("SELECT * FROM task_tag;", [this](const CppSQLite3Query& query) {
        return [this, reader = RowReader<TaskTagItem>(query, nullptr),
                link = TaskTagItem()](const CppSQLite3Query&) mutable {
            reader.Read(link);
            if (const TaskPlace* place = FindPlace(link.sTaskId, link.sRepeatNo))
                place->node->second->vTags.push_back(link.sTag);
        };
    });
}

// Consecutive rows of one task (as they are written) share one lookup.
template <typename Item>
WxResult TaskStore::LoadLinks(
    const char* sql,
    std::unordered_map<TaskKey, std::vector<std::unique_ptr<Item>>, TaskKeyHash>& lists,
    std::vector<Item*> TaskRecord::*links) {
    // Items whose task is not in memory are still kept in lists but are linked to no record. A key
    // seen again after other tasks reuses its earlier list.
    return QueryRecords(sql, [&, this](const CppSQLite3Query& query) {
        return [&, this, reader = RowReader<Item>(query, nullptr),
                list = static_cast<std::vector<std::unique_ptr<Item>>*>(nullptr),
                task = static_cast<TaskRecord*>(nullptr)](const CppSQLite3Query&) mutable {
            auto item = std::make_unique<Item>();
            reader.Read(*item);
            // list->front() is safe here because a list is reached only after the push below has
            // added to it.
            if (!list || list->front()->sTaskId != item->sTaskId ||
                list->front()->sRepeatNo != item->sRepeatNo) {
                list = &lists[{item->sTaskId, item->sRepeatNo}];
                const TaskPlace* place = FindPlace(item->sTaskId, item->sRepeatNo);
                task = place ? place->node->second.get() : nullptr;
            }
            if (task) (task->*links).push_back(item.get());
            list->push_back(std::move(item));
        };
    });
}

WxResult TaskStore::LoadReminders() {
    return LoadLinks("SELECT * FROM reminder;", m_reminders, &TaskRecord::vReminders);
}

WxResult TaskStore::LoadAssignItems() {
    return LoadLinks("SELECT * FROM assign_item;", m_assignItems, &TaskRecord::vAssignItems);
}

// Returns a pointer into the index entry, which stays valid only until that entry is erased.
const TaskStore::TaskPlace* TaskStore::FindPlace(std::string_view id,
                                                 std::string_view repeatNo) const {
    auto it = m_taskIndex.find(TaskKeyView{id, repeatNo});
    return it == m_taskIndex.end() ? nullptr : &it->second;
}

TaskCollection TaskStore::LocateTask(std::string_view id, std::string_view repeatNo,
                                     TaskRecord** task) const {
    const TaskPlace* place = FindPlace(id, repeatNo);
    if (task) *task = place ? place->node->second.get() : nullptr;
    if (!place) return TaskCollection::kNone;
    // The collection is told by which map holds the node; m_mapRemoved and any other map give
    // kRemoved.
    if (place->map == &m_mapActive) return TaskCollection::kActive;
    if (place->map == &m_mapCompleted) return TaskCollection::kCompleted;
    if (place->map == &m_mapTrash) return TaskCollection::kTrash;
    return TaskCollection::kRemoved;
}

WxResult TaskStore::FindTask(const std::string& id, const std::string& repeatNo,
                             TaskRecord*& task) const {
    return LocateTask(id, repeatNo, &task) == TaskCollection::kNone ? WX_ERROR_NOT_FOUND : WX_OK;
}

// The new record lives in the pool and goes back to it when its TaskPtr is dropped.
TaskPtr TaskStore::NewTask(TaskRecord&& record) {
    return TaskPtr(m_pool->New(std::move(record)), TaskRecordDeleter{m_pool.get()});
}

// The index entry is erased before the node, because its key views point into the node's key
// strings. A missing key gives nullptr.
TaskPtr TaskStore::TakeTask(const TaskKey& key) {
    auto it = m_taskIndex.find(TaskKeyView{key.first, key.second});
    if (it == m_taskIndex.end()) return nullptr;
    const TaskPlace place = it->second;
    m_taskIndex.erase(it);
    TaskPtr taken = std::move(place.node->second);
    place.map->erase(place.node);
    return taken;
}

// Under kFileByState, deletion or archiving comes first, then trash, then completion: a task both
// completed and trashed goes to trash. kFileByTrash and kFileByCompleted choose only between their
// own map and active. Any other kind, kFileRemoved included, gives the removed map.
TaskMap* TaskStore::TargetOf(const TaskRecord& task, int kind) {
    switch (kind) {
        case kFileByState:
            if (task.tDeleted || task.tArchived) return &m_mapRemoved;
            if (task.tTrashed) return &m_mapTrash;
            if (task.tCompleted) return &m_mapCompleted;
            return &m_mapActive;
        case kFileByTrash:
            return task.tTrashed ? &m_mapTrash : &m_mapActive;
        case kFileByCompleted:
            return task.tCompleted ? &m_mapCompleted : &m_mapActive;
        default:
            return &m_mapRemoved;
    }
}

// The TaskPtr returned by TakeTask is discarded, which frees any record already held under this
// key.
void TaskStore::PlaceTask(TaskPtr task, int kind) {
    TaskKey key = KeyOf(*task);
    TakeTask(key);  // frees a different record under the same key
    TaskMap* target = TargetOf(*task, kind);
    const auto node = target->emplace_hint(target->end(), std::move(key), std::move(task));
    m_taskIndex.emplace(TaskKeyView{node->first.first, node->first.second},
                        TaskPlace{target, node});
}

// Moves the node with extract and insert rather than copying it, so the record's address and the
// key strings the index views point at stay where they are, and callers' TaskRecord pointers
// remain valid. Only the index entry's place is updated.
void TaskStore::RefileTask(const TaskPlace& place, int kind) {
    TaskMap* target = TargetOf(*place.node->second, kind);
    if (target == place.map) return;
    auto it = m_taskIndex.find(TaskKeyView{place.node->first.first, place.node->first.second});
    auto handle = place.map->extract(place.node);
    const auto moved = target->insert(std::move(handle)).position;
    it->second = TaskPlace{target, moved};
}

// Refiles a record in memory only; no row is written. The pointer must be the very record held
// under the key, or WX_ERROR_NOT_FOUND is returned.
WxResult TaskStore::FileTask(const std::string& id, const std::string& repeatNo, TaskRecord* task,
                             int kind) {
    std::lock_guard lock(m_csStore);
    const TaskPlace* place = FindPlace(id, repeatNo);
    if (!place || !task || place->node->second.get() != task) return WX_ERROR_NOT_FOUND;
    // A deleted task moved to removed gets its deletion time restamped to now.
    if (kind == kFileRemoved && task->tDeleted) task->tDeleted = wexo::Now();
    RefileTask(*place, kind);
    ChangedTask({id, repeatNo});
    return WX_OK;
}

// With clearFirst, the task's existing rows are deleted before its current items are inserted.
// Null items are skipped, and the first failure stops the loop with its status.
WxResult TaskStore::WriteAssignItems(const TaskRecord& task, bool clearFirst) {
    WxResult status = clearFirst
                          ? ExecSql("DELETE FROM assign_item where taskid = ? and repeat_no = ?;",
                                    {task.sId, task.sRepeatNo})
                          : WX_OK;
    for (const AssignItem* item : task.vAssignItems) {
        if (status != WX_OK) break;
        if (!item) continue;
        status = ExecSql(
            "INSERT INTO assign_item (contact, taskid, repeat_no, status) VALUES (?,?,?,?);",
            {item->sContact, task.sId, task.sRepeatNo, item->sStatus});
    }
    return status;
}

WxResult TaskStore::WriteReminders(const TaskRecord& task, bool clearFirst) {
    WxResult status = clearFirst
                          ? ExecSql("DELETE FROM reminder where taskid = ? and repeat_no = ?;",
                                    {task.sId, task.sRepeatNo})
                          : WX_OK;
    for (const ReminderRecord* r : task.vReminders) {
        if (status != WX_OK) break;
        if (!r) continue;
        status = ExecSql(
            "INSERT INTO reminder (taskid, repeat_no, mode, time, send, view) VALUES (?, ?, ?, ?, "
            "?, ?);",
            {task.sId, task.sRepeatNo, r->sMode, r->tTime, std::int64_t{r->bSent ? 1 : 0},
             r->sView});
    }
    return status;
}

WxResult TaskStore::WriteTaskTags(const TaskRecord& task, bool clearFirst) {
    WxResult status = clearFirst
                          ? ExecSql("DELETE FROM task_tag where taskid = ? and repeat_no = ?;",
                                    {task.sId, task.sRepeatNo})
                          : WX_OK;
    for (const std::string& tag : task.vTags) {
        if (status != WX_OK) break;
        status = ExecSql("INSERT INTO task_tag (tag, taskid, repeat_no) VALUES(?,?,?);",
                         {tag, task.sId, task.sRepeatNo});
    }
    return status;
}

// Writes assign items, reminders and tags in that order and stops at the first failure.
WxResult TaskStore::WriteTaskLinks(const TaskRecord& task) {
    WxResult status = WriteAssignItems(task);
    if (status == WX_OK) status = WriteReminders(task);
    if (status == WX_OK) status = WriteTaskTags(task);
    return status;
}

// Replaces the task's link pointers with copies owned by m_assignItems; the old list is freed only
// after the copies exist. An empty result erases the key, so count() on the map tells whether a
// task has items.
void TaskStore::SyncAssignList(TaskRecord& task) {
    const TaskKey key = KeyOf(task);
    AssignList copies = CopyLinks(task.vAssignItems, task);
    task.vAssignItems = Pointers(copies);
    if (copies.empty())
        m_assignItems.erase(key);
    else
        m_assignItems[key] = std::move(copies);
}

void TaskStore::SyncReminderList(TaskRecord& task) {
    const TaskKey key = KeyOf(task);
    ReminderList copies = CopyLinks(task.vReminders, task);
    task.vReminders = Pointers(copies);
    if (copies.empty())
        m_reminders.erase(key);
    else
        m_reminders[key] = std::move(copies);
}

// A local task without a repeat number gets a new id before it is written; a nonzero result from
// NewTaskId is returned as the status. Local adds stamp created and updated and mark ADD; service
// adds clear the mark. The caller's task is updated before record is moved into the pool, so the
// observer sees the new id.
WxResult TaskStore::AddTask(TaskRecord& task, bool local) {
    std::lock_guard lock(m_csStore);
    TaskRecord record = task;
    if (local && record.sRepeatNo.empty()) {
        if (int err = NewTaskId(record.sId)) return static_cast<WxResult>(err);
    }
    ApplyInboxRule(record);
    if (local) {
        record.tCreated = record.tUpdated = wexo::Now();
        record.sStatusLog = kMarkAdd;
    } else {
        record.sStatusLog.clear();
    }

    WxResult status = WriteTaskAndLinks(record, true, nullptr);
    if (status != WX_OK) return status;
    task = record;
    const TaskKey key = KeyOf(record);
    PlaceTask(NewTask(std::move(record)), kFileByState);
    ChangedTask(key);
    if (local && m_pObserver) m_pObserver->AfterLocalAdd(task);
    return WX_OK;
}

WxResult TaskStore::ModifyTask(TaskRecord& task, bool local) {
    std::lock_guard lock(m_csStore);
    TaskRecord* stored = nullptr;
    if (FindTask(task.sId, task.sRepeatNo, stored) != WX_OK) return WX_ERROR_NOT_FOUND;
    // The observer sees the stored record before any change, and stored is passed as localBefore
    // so that NoteLocalChange can keep the first pre-change copy.
    if (local && m_pObserver) m_pObserver->BeforeLocalChange(*stored);
    TaskRecord record = task;
    ApplyInboxRule(record);
    if (local)
        record.sStatusLog = kMarkModify;
    else
        record.sStatusLog.clear();

    WxResult status = WriteTaskAndLinks(record, false, local ? stored : nullptr);
    if (status != WX_OK) return status;
    *stored = record;
    task = record;
    ChangedTask(KeyOf(record));
    return WX_OK;
}

// insert chooses between kInsertTask and kUpdateTask. Bools are written as 0 or 1, and the
// update's WHERE uses the record's own id and repeat number.
WxResult TaskStore::WriteTaskRow(const TaskRecord& t, bool insert) {
    if (insert)
        return ExecSql(kInsertTask, {t.sId,
                                     t.sTitle,
                                     t.sNotes,
                                     t.tStartAt,
                                     t.tEndAt,
                                     std::int64_t{t.bAllDay ? 1 : 0},
                                     t.sContext,
                                     t.sProject,
                                     std::int64_t{t.nPriority},
                                     t.sAttribute,
                                     t.tCompleted,
                                     t.tTrashed,
                                     t.tArchived,
                                     t.tDeleted,
                                     t.tCreated,
                                     t.tUpdated,
                                     t.sForwordedBy,
                                     t.sRepeatNo,
                                     t.tHidden,
                                     t.sStatusLog,
                                     t.sAssignmentAutocomplete,
                                     t.sAssignmentAttribute,
                                     std::int64_t{t.nCycle},
                                     t.sMode,
                                     t.tEndsOn,
                                     t.sMonth,
                                     t.sDay,
                                     t.sWeek,
                                     t.sDate});
    return ExecSql(kUpdateTask, {t.sTitle,
                                 t.sNotes,
                                 t.tStartAt,
                                 t.tEndAt,
                                 std::int64_t{t.bAllDay ? 1 : 0},
                                 t.sContext,
                                 t.sProject,
                                 std::int64_t{t.nPriority},
                                 t.sAttribute,
                                 t.tCompleted,
                                 t.tTrashed,
                                 t.tArchived,
                                 t.tDeleted,
                                 t.tCreated,
                                 t.tUpdated,
                                 t.sForwordedBy,
                                 t.sRepeatNo,
                                 t.tHidden,
                                 t.sStatusLog,
                                 t.sAssignmentAutocomplete,
                                 t.sAssignmentAttribute,
                                 std::int64_t{t.nCycle},
                                 t.sMode,
                                 t.tEndsOn,
                                 t.sMonth,
                                 t.sDay,
                                 t.sWeek,
                                 t.sDate,
                                 t.sId,
                                 t.sRepeatNo});
}

// The row and its links in one transaction (with the record of a local
// change, given the task before it); the link lists in memory follow only
// after the commit.
WxResult TaskStore::WriteTaskAndLinks(TaskRecord& record, bool insert,
                                      const TaskRecord* localBefore) {
    StoreTransaction transaction(*this);
    WxResult status = transaction.Status();
    // The base row is written in the same transaction, so a failed write leaves neither the change
    // nor its base.
    if (status == WX_OK && localBefore) status = NoteLocalChange(*localBefore);
    if (status == WX_OK) status = WriteTaskRow(record, insert);
    if (status == WX_OK) status = WriteTaskLinks(record);
    if (status == WX_OK) status = transaction.Commit();
    if (status != WX_OK) return status;
    // Copy before the old link records go: the caller's record may point at them.
    SyncAssignList(record);
    SyncReminderList(record);
    return WX_OK;
}

// One statement, plus the base record of a local change, committed together.
WxResult TaskStore::ExecChange(std::string_view sql, std::initializer_list<SqlValue> params,
                               const TaskRecord& before, bool local) {
    StoreTransaction transaction(*this);
    WxResult status = transaction.Status();
    if (status == WX_OK && local) status = NoteLocalChange(before);
    if (status == WX_OK) status = ExecSql(sql, params);
    if (status == WX_OK) status = transaction.Commit();
    return status;
}

WxResult TaskStore::CompleteTask(const std::string& id, const std::string& repeatNo, bool local,
                                 bool complete) {
    std::lock_guard lock(m_csStore);
    TaskRecord* task = nullptr;
    // A missing task returns FindTask's status before anything is written.
    if (WxResult status = FindTask(id, repeatNo, task)) return status;
    if (local && m_pObserver) m_pObserver->BeforeLocalChange(*task);
    const std::string mark = local ? kMarkPost : "";
    // Locally, completing stamps now and reopening gives 0. From the service, complete is not used
    // and the stored completion time is kept. Either way, trash and deletion are cleared.
    const wexo::UnixTime completed = local ? (complete ? wexo::Now() : 0) : task->tCompleted;
    WxResult status = ExecChange(
        "UPDATE task SET completed= ?, status_log = ?, trashed = 0, deleted = 0 WHERE id= ? and "
        "repeat_no = ?;",
        {completed, mark, id, repeatNo}, *task, local);
    if (status != WX_OK) return status;
    task->sStatusLog = mark;
    task->tCompleted = completed;
    task->tTrashed = 0;
    task->tDeleted = 0;
    // FindTask succeeded under the same lock, so FindPlace cannot return null here.
    RefileTask(*FindPlace(id, repeatNo), kFileByCompleted);
    ChangedTask({id, repeatNo});
    return WX_OK;
}

WxResult TaskStore::TrashTask(const std::string& id, const std::string& repeatNo, bool local,
                              bool trash) {
    std::lock_guard lock(m_csStore);
    TaskRecord* task = nullptr;
    if (WxResult status = FindTask(id, repeatNo, task)) return status;
    if (local && m_pObserver) m_pObserver->BeforeLocalChange(*task);
    const std::string mark = local ? kMarkPost : "";
    // Unlike completion, the trash time follows trash for local and service calls alike.
    const wexo::UnixTime trashed = trash ? wexo::Now() : 0;
    WxResult status = ExecChange(
        "UPDATE task SET deleted = 0, trashed = ?, status_log = ? WHERE id= ? and repeat_no = ?;",
        {trashed, mark, id, repeatNo}, *task, local);
    if (status != WX_OK) return status;
    task->sStatusLog = mark;
    task->tTrashed = trashed;
    task->tDeleted = 0;
    RefileTask(*FindPlace(id, repeatNo), kFileByTrash);
    ChangedTask({id, repeatNo});
    return WX_OK;
}

WxResult TaskStore::DeleteTask(const std::string& id, const std::string& repeatNo, bool local) {
    return RemoveTask(id, repeatNo, local, false);
}

WxResult TaskStore::ArchiveTask(const std::string& id, const std::string& repeatNo, bool local) {
    return RemoveTask(id, repeatNo, local, true);
}

// Deletion and archiving: the time goes into the row and the record alike.
WxResult TaskStore::RemoveTask(const std::string& id, const std::string& repeatNo, bool local,
                               bool archive) {
    // Archiving sets tArchived and deleting sets tDeleted; both go to the removed map through
    // kFileRemoved.
    std::lock_guard lock(m_csStore);
    TaskRecord* task = nullptr;
    if (WxResult status = FindTask(id, repeatNo, task)) return status;
    if (local && m_pObserver) m_pObserver->BeforeLocalChange(*task);
    const std::string mark = local ? (archive ? kMarkArchive : kMarkDelete) : "";
    const wexo::UnixTime now = wexo::Now();
    WxResult status = ExecChange(
        archive ? "UPDATE task SET archived = ?, status_log = ? WHERE id = ? and repeat_no = ?;"
                : "UPDATE task SET deleted = ?, status_log = ? WHERE id = ? and repeat_no = ?;",
        {now, mark, id, repeatNo}, *task, local);
    if (status != WX_OK) return status;
    task->sStatusLog = mark;
    (archive ? task->tArchived : task->tDeleted) = now;
    RefileTask(*FindPlace(id, repeatNo), kFileRemoved);
    ChangedTask({id, repeatNo});
    return WX_OK;
}

// Replaces the only user_info row inside one transaction, so a failed insert leaves the old row.
WxResult TaskStore::SaveUserInfo(const UserInfo& info) {
    StoreTransaction transaction(*this);
    WxResult status = transaction.Status();
    if (status == WX_OK) status = ExecSql("DELETE FROM user_info", {});
    if (status == WX_OK)
        status = ExecSql(
            "INSERT INTO user_info ( id, account, username, gender, language, user_timezone, "
            "week_start, "
            "birthday_year, birthday_month, birthday_day) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {info.sId, info.sAccount, info.sUsername, std::int64_t{info.nGender ? 1 : 0},
             info.sLanguage, info.sUserTimezone, info.sWeekStart, std::int64_t{info.nBirthdayYear},
             std::int64_t{info.nBirthdayMonth}, std::int64_t{info.nBirthdayDay}});
    if (status == WX_OK) status = transaction.Commit();
    if (status == WX_OK) g_UserInfo = info;
    return status;
}

// Counts every kept reminder, including any loaded for tasks not in memory.
size_t TaskStore::ReminderCount() const {
    size_t n = 0;
    for (const auto& [key, list] : m_reminders) n += list.size();
    return n;
}

size_t TaskStore::AssignItemCount() const {
    size_t n = 0;
    for (const auto& [key, list] : m_assignItems) n += list.size();
    return n;
}

// Both ReadSyncTime and LoadStore run; a load error takes the place of a sync-time error.
WxResult TaskStore::ReloadStore() {
    std::lock_guard lock(m_csStore);
    FreeCollections();
    WxResult status = ReadSyncTime();
    if (WxResult loaded = LoadStore()) status = loaded;
    return status;
}

// Advances the generation without adding a journal entry.
void TaskStore::Changed() { m_nGeneration.fetch_add(1, std::memory_order_acq_rel); }

// Each call gets the next generation. At the limit the older half is dropped, and m_nJournalFrom
// becomes the generation of the last dropped entry. With 4096 entries, entries 0 to 2047 go, and
// readers whose generation is older than entry 2047's must rebuild.
void TaskStore::ChangedTask(const TaskKey& key) {
    // Enough to cover what the user does between two refreshes; a merge of
    // thousands of tasks overflows it and readers rebuild, as they would.
    constexpr size_t kJournalLimit = 4096;
    const std::uint64_t generation = m_nGeneration.fetch_add(1, std::memory_order_acq_rel) + 1;
    if (m_changedTasks.size() >= kJournalLimit) {
        const size_t drop = kJournalLimit / 2;
        m_nJournalFrom = m_changedTasks[drop - 1].first;
        m_changedTasks.erase(m_changedTasks.begin(), m_changedTasks.begin() + drop);
    }
    m_changedTasks.emplace_back(generation, key);
}

// Readers with any earlier generation are sent to rebuild, since nothing before this point is
// journalled.
void TaskStore::ForgetChanges() {
    m_changedTasks.clear();
    m_nJournalFrom = m_nGeneration.fetch_add(1, std::memory_order_acq_rel) + 1;
}

// Returns false when since predates the journal. Otherwise it appends the keys of entries with
// generations above since, oldest first; a key may appear more than once. upper_bound relies on
// the generations in the journal ascending.
bool TaskStore::ChangedTasksSince(std::uint64_t since, std::vector<TaskKey>& keys) const {
    std::lock_guard lock(m_csStore);
    if (since < m_nJournalFrom) return false;
    auto first = std::upper_bound(
        m_changedTasks.begin(), m_changedTasks.end(), since,
        [](std::uint64_t g, const std::pair<std::uint64_t, TaskKey>& change) { return g < change.first; });
    for (auto it = first; it != m_changedTasks.end(); ++it) keys.push_back(it->second);
    return true;
}
