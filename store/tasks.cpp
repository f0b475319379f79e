#include <algorithm>

#include "store/task_store.h"

UserInfo g_UserInfo;

namespace {

constexpr std::string_view kInsertTask =
    "INSERT INTO task( id, title, notes, start_at, end_at, all_day, context, project, priority, "
    "attribute, "
    "completed, trashed, archived, deleted, created, updated, forworded_by, repeat_no, hidden, "
    "status_log, "
    "assignment_autocomplete, assignment_attribute, cycle, mode, ends_on, month, day, week, date ) "
    "VALUES ( "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";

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

constexpr const char* kMarkAdd = "ADD";
constexpr const char* kMarkModify = "MOD";
constexpr const char* kMarkPost = "post";
constexpr const char* kMarkDelete = "DEL";
constexpr const char* kMarkArchive = "ACH";

// An Inbox task has no start time.
void ApplyInboxRule(TaskRecord& t) {
    if (t.sAttribute == "inbox") t.tStartAt = 0;
}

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

template <typename Item>
std::vector<Item*> Pointers(const std::vector<std::unique_ptr<Item>>& items) {
    std::vector<Item*> pointers;
    pointers.reserve(items.size());
    for (const auto& item : items) pointers.push_back(item.get());
    return pointers;
}

}  // namespace

WxResult TaskStore::LoadStore() {
    std::lock_guard lock(m_csStore);
    using Loader = WxResult (TaskStore::*)();
    constexpr Loader loaders[] = {&TaskStore::LoadTaskTags,    &TaskStore::LoadReminders,
                                  &TaskStore::LoadAssignItems, &TaskStore::LoadContexts,
                                  &TaskStore::LoadTags,        &TaskStore::LoadProjects,
                                  &TaskStore::LoadTasks,       &TaskStore::LoadContacts};
    WxResult status = WX_OK;
    for (Loader load : loaders) {
        status = (this->*load)();
        if (status != WX_OK) break;
    }
    m_taskTags.clear();
    ForgetChanges();
    return status;
}

WxResult TaskStore::LoadTaskTags() {
    return QueryEach("SELECT * FROM task_tag;", [this](const SProperty& row) {
        TaskTagItem link = ReadTaskTagRow(row);
        m_taskTags[{link.sTaskId, link.sRepeatNo}].push_back(std::move(link.sTag));
    });
}

WxResult TaskStore::LoadReminders() {
    return QueryEach("SELECT * FROM reminder;", [this](const SProperty& row) {
        auto reminder = std::make_unique<ReminderRecord>(ReadReminderRow(row));
        m_reminders[{reminder->sTaskId, reminder->sRepeatNo}].push_back(std::move(reminder));
    });
}

WxResult TaskStore::LoadAssignItems() {
    return QueryEach("SELECT * FROM assign_item;", [this](const SProperty& row) {
        auto item = std::make_unique<AssignItem>(ReadAssignRow(row));
        m_assignItems[{item->sTaskId, item->sRepeatNo}].push_back(std::move(item));
    });
}

WxResult TaskStore::LoadTasks() {
    const char* codePage = StoredTextCodePage();
    return QueryEach("select * from task;", [this, codePage](const SProperty& row) {
        auto task = std::make_unique<TaskRecord>(ReadTaskRow(row, codePage));
        const TaskKey key = KeyOf(*task);
        if (auto it = m_assignItems.find(key); it != m_assignItems.end())
            task->vAssignItems = Pointers(it->second);
        if (auto it = m_reminders.find(key); it != m_reminders.end())
            task->vReminders = Pointers(it->second);
        if (auto it = m_taskTags.find(key); it != m_taskTags.end()) task->vTags = it->second;
        PlaceTask(std::move(task), kFileByState);
    });
}

TaskMap* TaskStore::CollectionOf(const TaskKey& key) {
    for (TaskMap* map : {&m_mapCompleted, &m_mapTrash, &m_mapRemoved, &m_mapActive})
        if (map->count(key)) return map;
    return nullptr;
}

WxResult TaskStore::FindTask(const std::string& id, const std::string& repeatNo,
                             TaskRecord*& task) const {
    const TaskKey key{id, repeatNo};
    for (const TaskMap* map : {&m_mapCompleted, &m_mapTrash, &m_mapRemoved, &m_mapActive}) {
        if (auto it = map->find(key); it != map->end()) {
            task = it->second.get();
            return WX_OK;
        }
    }
    task = nullptr;
    return WX_ERROR_NOT_FOUND;
}

std::unique_ptr<TaskRecord> TaskStore::TakeTask(const TaskKey& key) {
    std::unique_ptr<TaskRecord> taken;
    for (TaskMap* map : {&m_mapActive, &m_mapTrash, &m_mapCompleted, &m_mapRemoved}) {
        if (auto it = map->find(key); it != map->end()) {
            taken = std::move(it->second);
            map->erase(it);
        }
    }
    return taken;
}

void TaskStore::PlaceTask(std::unique_ptr<TaskRecord> task, int kind) {
    const TaskKey key = KeyOf(*task);
    TakeTask(key);  // frees a different record under the same key
    TaskMap* target = &m_mapActive;
    switch (kind) {
        case kFileByState:
            if (task->tDeleted || task->tArchived)
                target = &m_mapRemoved;
            else if (task->tTrashed)
                target = &m_mapTrash;
            else if (task->tCompleted)
                target = &m_mapCompleted;
            break;
        case kFileByTrash:
            if (task->tTrashed) target = &m_mapTrash;
            break;
        case kFileByCompleted:
            if (task->tCompleted) target = &m_mapCompleted;
            break;
        default:
            target = &m_mapRemoved;
            break;
    }
    (*target)[key] = std::move(task);
}

WxResult TaskStore::FileTask(const std::string& id, const std::string& repeatNo, TaskRecord* task,
                             int kind) {
    std::lock_guard lock(m_csStore);
    const TaskKey key{id, repeatNo};
    TaskMap* owner = CollectionOf(key);
    if (!owner || !task || owner->at(key).get() != task) return WX_ERROR_NOT_FOUND;
    if (kind == kFileRemoved && task->tDeleted) task->tDeleted = wexo::Now();
    std::unique_ptr<TaskRecord> record = std::move(owner->at(key));
    owner->erase(key);
    PlaceTask(std::move(record), kind);
    ChangedTask(key);
    return WX_OK;
}

WxResult TaskStore::WriteAssignItems(const TaskRecord& task) {
    WxResult status = ExecSql("DELETE FROM assign_item where taskid = ? and repeat_no = ?;",
                              {task.sId, task.sRepeatNo});
    for (const AssignItem* item : task.vAssignItems) {
        if (status != WX_OK) break;
        if (!item) continue;
        status = ExecSql(
            "INSERT INTO assign_item (contact, taskid, repeat_no, status) VALUES (?,?,?,?);",
            {item->sContact, task.sId, task.sRepeatNo, item->sStatus});
    }
    return status;
}

WxResult TaskStore::WriteReminders(const TaskRecord& task) {
    WxResult status = ExecSql("DELETE FROM reminder where taskid = ? and repeat_no = ?;",
                              {task.sId, task.sRepeatNo});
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

WxResult TaskStore::WriteTaskTags(const TaskRecord& task) {
    WxResult status = ExecSql("DELETE FROM task_tag where taskid = ? and repeat_no = ?;",
                              {task.sId, task.sRepeatNo});
    for (const std::string& tag : task.vTags) {
        if (status != WX_OK) break;
        status = ExecSql("INSERT INTO task_tag (tag, taskid, repeat_no) VALUES(?,?,?);",
                         {tag, task.sId, task.sRepeatNo});
    }
    return status;
}

WxResult TaskStore::WriteTaskLinks(const TaskRecord& task) {
    WxResult status = WriteAssignItems(task);
    if (status == WX_OK) status = WriteReminders(task);
    if (status == WX_OK) status = WriteTaskTags(task);
    return status;
}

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

    const TaskRecord& t = record;
    WxResult status = WriteTaskAndLinks(record, kInsertTask,
                                        {t.sId,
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
    if (status != WX_OK) return status;
    task = record;
    const TaskKey key = KeyOf(record);
    PlaceTask(std::make_unique<TaskRecord>(std::move(record)), kFileByState);
    ChangedTask(key);
    return WX_OK;
}

WxResult TaskStore::ModifyTask(TaskRecord& task, bool local) {
    std::lock_guard lock(m_csStore);
    TaskRecord* stored = nullptr;
    if (FindTask(task.sId, task.sRepeatNo, stored) != WX_OK) return WX_ERROR_NOT_FOUND;
    TaskRecord record = task;
    ApplyInboxRule(record);
    if (local)
        record.sStatusLog = kMarkModify;
    else
        record.sStatusLog.clear();

    const TaskRecord& t = record;
    WxResult status = WriteTaskAndLinks(record, kUpdateTask,
                                        {t.sTitle,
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
    if (status != WX_OK) return status;
    *stored = record;
    task = record;
    ChangedTask(KeyOf(record));
    return WX_OK;
}

// The row and its links in one transaction; the link lists in memory follow
// only after the commit.
WxResult TaskStore::WriteTaskAndLinks(TaskRecord& record, std::string_view sql,
                                      std::initializer_list<SqlValue> row) {
    StoreTransaction transaction(*this);
    WxResult status = transaction.Status();
    if (status == WX_OK) status = ExecSql(sql, row);
    if (status == WX_OK) status = WriteTaskLinks(record);
    if (status == WX_OK) status = transaction.Commit();
    if (status != WX_OK) return status;
    // Copy before the old link records go: the caller's record may point at them.
    SyncAssignList(record);
    SyncReminderList(record);
    return WX_OK;
}

WxResult TaskStore::ExecInTransaction(std::string_view sql,
                                      std::initializer_list<SqlValue> params) {
    StoreTransaction transaction(*this);
    WxResult status = transaction.Status();
    if (status == WX_OK) status = ExecSql(sql, params);
    if (status == WX_OK) status = transaction.Commit();
    return status;
}

WxResult TaskStore::CompleteTask(const std::string& id, const std::string& repeatNo, bool local,
                                 bool complete) {
    std::lock_guard lock(m_csStore);
    TaskRecord* task = nullptr;
    if (WxResult status = FindTask(id, repeatNo, task)) return status;
    const std::string mark = local ? kMarkPost : "";
    const wexo::UnixTime completed = local ? (complete ? wexo::Now() : 0) : task->tCompleted;
    WxResult status = ExecInTransaction(
        "UPDATE task SET completed= ?, status_log = ?, trashed = 0, deleted = 0 WHERE id= ? and "
        "repeat_no = ?;",
        {completed, mark, id, repeatNo});
    if (status != WX_OK) return status;
    task->sStatusLog = mark;
    task->tCompleted = completed;
    task->tTrashed = 0;
    task->tDeleted = 0;
    PlaceTask(TakeTask({id, repeatNo}), kFileByCompleted);
    ChangedTask({id, repeatNo});
    return WX_OK;
}

WxResult TaskStore::TrashTask(const std::string& id, const std::string& repeatNo, bool local,
                              bool trash) {
    std::lock_guard lock(m_csStore);
    TaskRecord* task = nullptr;
    if (WxResult status = FindTask(id, repeatNo, task)) return status;
    const std::string mark = local ? kMarkPost : "";
    const wexo::UnixTime trashed = trash ? wexo::Now() : 0;
    WxResult status = ExecInTransaction(
        "UPDATE task SET deleted = 0, trashed = ?, status_log = ? WHERE id= ? and repeat_no = ?;",
        {trashed, mark, id, repeatNo});
    if (status != WX_OK) return status;
    task->sStatusLog = mark;
    task->tTrashed = trashed;
    task->tDeleted = 0;
    PlaceTask(TakeTask({id, repeatNo}), kFileByTrash);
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
    std::lock_guard lock(m_csStore);
    TaskRecord* task = nullptr;
    if (WxResult status = FindTask(id, repeatNo, task)) return status;
    const std::string mark = local ? (archive ? kMarkArchive : kMarkDelete) : "";
    const wexo::UnixTime now = wexo::Now();
    WxResult status = ExecInTransaction(
        archive ? "UPDATE task SET archived = ?, status_log = ? WHERE id = ? and repeat_no = ?;"
                : "UPDATE task SET deleted = ?, status_log = ? WHERE id = ? and repeat_no = ?;",
        {now, mark, id, repeatNo});
    if (status != WX_OK) return status;
    task->sStatusLog = mark;
    (archive ? task->tArchived : task->tDeleted) = now;
    PlaceTask(TakeTask({id, repeatNo}), kFileRemoved);
    ChangedTask({id, repeatNo});
    return WX_OK;
}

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

WxResult TaskStore::ReloadStore() {
    std::lock_guard lock(m_csStore);
    FreeCollections();
    WxResult status = ReadSyncTime();
    if (WxResult loaded = LoadStore()) status = loaded;
    return status;
}

void TaskStore::Changed() { m_nGeneration.fetch_add(1, std::memory_order_acq_rel); }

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

void TaskStore::ForgetChanges() {
    m_changedTasks.clear();
    m_nJournalFrom = m_nGeneration.fetch_add(1, std::memory_order_acq_rel) + 1;
}

bool TaskStore::ChangedTasksSince(std::uint64_t since, std::vector<TaskKey>& keys) const {
    std::lock_guard lock(m_csStore);
    if (since < m_nJournalFrom) return false;
    auto first = std::upper_bound(
        m_changedTasks.begin(), m_changedTasks.end(), since,
        [](std::uint64_t g, const std::pair<std::uint64_t, TaskKey>& change) { return g < change.first; });
    for (auto it = first; it != m_changedTasks.end(); ++it) keys.push_back(it->second);
    return true;
}
