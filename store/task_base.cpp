// The service's copies of tasks (the bases of three-way merges) and the
// writes of the service's data.
#include <charconv>
#include <optional>

#include "store/task_store.h"
#include "task_rules.h"

namespace {

// Created on first use: files that never synced or changed a task keep the
// tables older versions know.
constexpr const char* kBaseTable =
    "CREATE TABLE IF NOT EXISTS [task_base] ( [taskid] VARCHAR(24) NOT NULL, [repeat_no] "
    "CHAR(8) NOT NULL, [revision] INTEGER NOT NULL DEFAULT 0, [edited] INTEGER NOT NULL "
    "DEFAULT 0, [copy] BLOB, PRIMARY KEY ([taskid], [repeat_no]) );";

// A copy is one text: numbers end with ';', texts are their length, ':' and
// their bytes; lists start with their length. The leading version lets a
// later layout tell old copies apart.
class CopyWriter {
public:
    // Appends the decimal digits and a closing ';', so -5 becomes "-5;"; the ';' is how
    // CopyReader::Number knows where the number stops.
    void Number(std::int64_t n) {
        m_text += std::to_string(n);
        m_text += ';';
    }
    // Texts are length-prefixed rather than terminated, so a text may hold ';' or ':' freely:
    // "a;b" is written as "3:a;b".
    void Text(const std::string& s) {
        m_text += std::to_string(s.size());
        m_text += ':';
        m_text += s;
    }
    // Moves the built text out, so each writer yields one copy; EncodeCopy calls it once, at the
    // end.
    std::string Take() { return std::move(m_text); }

private:
    std::string m_text;
};

// Reads CopyWriter's format from the front of a view and consumes each item as it goes. Every read
// returns false on malformed input. The view does not own its bytes, so the caller's text must
// outlive the reader.
class CopyReader {
public:
    explicit CopyReader(std::string_view text) : m_text(text) {}

    bool Number(std::int64_t& n) {
        // from_chars needs at least one digit. Digits that run to the end of the text, or that are
        // followed by anything but ';', fail. For example, "42;7:abcdefg" yields 42 and leaves
        // "7:abcdefg".
        const auto [end, ec] = std::from_chars(m_text.data(), m_text.data() + m_text.size(), n);
        if (ec != std::errc() || end == m_text.data() + m_text.size() || *end != ';') return false;
        m_text.remove_prefix(static_cast<size_t>(end - m_text.data()) + 1);
        return true;
    }
    template <typename Int>
    bool Small(Int& n) {
        std::int64_t wide = 0;
        if (!Number(wide)) return false;
        n = static_cast<Int>(wide);
        return true;
    }
    bool Text(std::string& s) {
        size_t size = 0;
        // The length is parsed as an unsigned size, so a leading '-' fails here rather than giving
        // a huge length.
        const auto [end, ec] = std::from_chars(m_text.data(), m_text.data() + m_text.size(), size);
        if (ec != std::errc() || end == m_text.data() + m_text.size() || *end != ':') return false;
        m_text.remove_prefix(static_cast<size_t>(end - m_text.data()) + 1);
        // A length larger than what remains ("5:abc") is rejected before substr, so a cut-off copy
        // is never read as a shorter text.
        if (size > m_text.size()) return false;
        s.assign(m_text.substr(0, size));
        m_text.remove_prefix(size);
        return true;
    }
    // DecodeCopy ends with this check, so trailing bytes after the last field make the whole copy
    // unreadable.
    bool AtEnd() const { return m_text.empty(); }

private:
    std::string_view m_text;
};

// DecodeCopy rejects any other leading number. A change to the field order of EncodeCopy and
// DecodeCopy therefore needs a new value, or old copies would be read into the wrong fields.
constexpr std::int64_t kCopyLayout = 1;

// Order: the layout number, then 15 texts, then 13 numbers, then tags, reminders and assign items,
// each preceded by its count. DecodeCopy reads back exactly this order. The status log is not part
// of the copy.
std::string EncodeCopy(const TaskRecord& t) {
    CopyWriter w;
    w.Number(kCopyLayout);
    for (const std::string* s :
         {&t.sId, &t.sRepeatNo, &t.sTitle, &t.sNotes, &t.sContext, &t.sProject, &t.sAttribute,
          &t.sForwordedBy, &t.sAssignmentAutocomplete, &t.sAssignmentAttribute, &t.sMode, &t.sMonth,
          &t.sDay, &t.sWeek, &t.sDate})
        w.Text(*s);
    for (std::int64_t n : {std::int64_t{t.bAllDay}, std::int64_t{t.nPriority}, t.tStartAt, t.tEndAt,
                           t.tCompleted, t.tTrashed, t.tArchived, t.tDeleted, t.tCreated,
                           t.tUpdated, t.tHidden, std::int64_t{t.nCycle}, t.tEndsOn})
        w.Number(n);
    w.Number(static_cast<std::int64_t>(t.vTags.size()));
    for (const std::string& tag : t.vTags) w.Text(tag);
    w.Number(static_cast<std::int64_t>(t.vReminders.size()));
    // A null reminder pointer is written with a default record's fields, so the written count
    // always equals the number of entries that follow; decoding turns it into a real record.
    for (const ReminderRecord* r : t.vReminders) {
        const ReminderRecord none;
        const ReminderRecord& reminder = r ? *r : none;
        w.Text(reminder.sMode);
        w.Text(reminder.sView);
        w.Number(reminder.tTime);
        w.Number(reminder.bSent);
    }
    w.Number(static_cast<std::int64_t>(t.vAssignItems.size()));
    // Null assign items are written the same way, as a default item's contact and status.
    for (const AssignItem* item : t.vAssignItems) {
        const AssignItem none;
        w.Text(item ? item->sContact : none.sContact);
        w.Text(item ? item->sStatus : none.sStatus);
    }
    return w.Take();
}

// Fills base.copy in place, so base must start empty; ReadTaskBase resets it first. Decoded
// reminders and assign items are owned by base.reminders and base.assignItems, and copy holds raw
// pointers to them. On the first bad field it returns false and leaves base partly filled.
bool DecodeCopy(std::string_view text, TaskBase& base) {
    CopyReader r(text);
    std::int64_t layout = 0;
    if (!r.Number(layout) || layout != kCopyLayout) return false;
    TaskRecord& t = base.copy;
    for (std::string* s :
         {&t.sId, &t.sRepeatNo, &t.sTitle, &t.sNotes, &t.sContext, &t.sProject, &t.sAttribute,
          &t.sForwordedBy, &t.sAssignmentAutocomplete, &t.sAssignmentAttribute, &t.sMode, &t.sMonth,
          &t.sDay, &t.sWeek, &t.sDate}) {
        if (!r.Text(*s)) return false;
    }
    if (!r.Small(t.bAllDay) || !r.Small(t.nPriority)) return false;
    for (wexo::UnixTime* time : {&t.tStartAt, &t.tEndAt, &t.tCompleted, &t.tTrashed, &t.tArchived,
                                 &t.tDeleted, &t.tCreated, &t.tUpdated, &t.tHidden}) {
        if (!r.Number(*time)) return false;
    }
    if (!r.Small(t.nCycle) || !r.Number(t.tEndsOn)) return false;
    std::int64_t count = 0;
    // A negative count is rejected before it is turned into a size.
    if (!r.Number(count) || count < 0) return false;
    t.vTags.resize(static_cast<size_t>(count));
    for (std::string& tag : t.vTags) {
        if (!r.Text(tag)) return false;
    }
    if (!r.Number(count) || count < 0) return false;
    for (std::int64_t i = 0; i < count; ++i) {
        auto reminder = std::make_unique<ReminderRecord>();
        if (!r.Text(reminder->sMode) || !r.Text(reminder->sView) || !r.Number(reminder->tTime) ||
            !r.Small(reminder->bSent))
            return false;
        // Link records take the task identity from the decoded copy, because the encoding stores
        // only their own fields.
        reminder->sTaskId = t.sId;
        reminder->sRepeatNo = t.sRepeatNo;
        t.vReminders.push_back(reminder.get());
        base.reminders.push_back(std::move(reminder));
    }
    if (!r.Number(count) || count < 0) return false;
    for (std::int64_t i = 0; i < count; ++i) {
        auto item = std::make_unique<AssignItem>();
        if (!r.Text(item->sContact) || !r.Text(item->sStatus)) return false;
        item->sTaskId = t.sId;
        item->sRepeatNo = t.sRepeatNo;
        t.vAssignItems.push_back(item.get());
        base.assignItems.push_back(std::move(item));
    }
    return r.AtEnd();
}

// The stored record with links of its own.
void CopyInto(const TaskRecord& task, TaskBase& base) {
    base.copy = task;
    base.copy.vReminders.clear();
    base.copy.vAssignItems.clear();
    base.reminders.clear();
    base.assignItems.clear();
    for (const ReminderRecord* r : task.vReminders) {
        if (!r) continue;
        base.reminders.push_back(std::make_unique<ReminderRecord>(*r));
        base.copy.vReminders.push_back(base.reminders.back().get());
    }
    for (const AssignItem* item : task.vAssignItems) {
        if (!item) continue;
        base.assignItems.push_back(std::make_unique<AssignItem>(*item));
        base.copy.vAssignItems.push_back(base.assignItems.back().get());
    }
    base.bCopy = true;
}

}  // namespace

// The flag is set only after the script succeeds, so a failed attempt is retried on the next call.
WxResult TaskStore::EnsureBaseTable() {
    if (m_bBaseTable) return WX_OK;
    WxResult status = ExecScript(kBaseTable);
    if (status == WX_OK) m_bBaseTable = true;
    return status;
}

// Inserts or updates the row for the key. On conflict only the revision and the copy change, so
// the edited time of an existing row is kept; a new row gets edited 0. A null copy stores NULL in
// the copy column.
WxResult TaskStore::WriteBase(const TaskKey& key, std::int64_t revision, const TaskRecord* copy) {
    WxResult status = EnsureBaseTable();
    if (status != WX_OK) return status;
    const std::string encoded = copy ? EncodeCopy(*copy) : std::string();
    return ExecSql(
        "INSERT INTO task_base (taskid, repeat_no, revision, edited, copy) VALUES (?, ?, ?, 0, ?) "
        "ON CONFLICT (taskid, repeat_no) DO UPDATE SET revision = excluded.revision, copy = "
        "excluded.copy;",
        {key.first, key.second, revision,
         copy ? SqlValue(std::string_view(encoded)) : SqlValue(nullptr)});
}

// The first local change of a task keeps the copy it started from; every
// change records its time.
WxResult TaskStore::NoteLocalChange(const TaskRecord& before) {
    // Called inside the transactions of WriteTaskAndLinks and ExecChange, so the base row commits
    // with the change itself. An empty sStatusLog means no local change is pending, so the before
    // record is still the service's version and is worth keeping as the base.
    WxResult status = EnsureBaseTable();
    if (status != WX_OK) return status;
    std::vector<SProperty> rows;
    status = QueryRows(
        "SELECT copy IS NULL AS nocopy FROM task_base WHERE taskid = ? AND repeat_no = ?;",
        {before.sId, before.sRepeatNo}, rows);
    if (status != WX_OK) return status;
    const wexo::UnixTime now = wexo::Now();
    const bool firstChange = before.sStatusLog.empty();
    // No base row yet: a new row is created with revision 0 and the edit time. The copy is stored
    // only when this is the first local change; otherwise nothing is known of the service's
    // version, and NULL is stored.
    if (rows.empty()) {
        const std::string encoded = firstChange ? EncodeCopy(before) : std::string();
        return ExecSql(
            "INSERT INTO task_base (taskid, repeat_no, revision, edited, copy) VALUES (?, ?, 0, ?, "
            "?);",
            {before.sId, before.sRepeatNo, now,
             firstChange ? SqlValue(std::string_view(encoded)) : SqlValue(nullptr)});
    }
    // The row exists with a NULL copy, which WriteBase writes when the stored task matched the
    // service. On the first local change, the pre-change record becomes the kept copy.
    if (firstChange && RowInt64(rows.front(), "nocopy") == 1) {
        const std::string encoded = EncodeCopy(before);
        return ExecSql(
            "UPDATE task_base SET edited = ?, copy = ? WHERE taskid = ? AND repeat_no = ?;",
            {now, std::string_view(encoded), before.sId, before.sRepeatNo});
    }
    // Later changes only move the edit time; the copy from the first change stays as the merge
    // base.
    return ExecSql("UPDATE task_base SET edited = ? WHERE taskid = ? AND repeat_no = ?;",
                   {now, before.sId, before.sRepeatNo});
}

// Takes the store lock and resets base. A query failure returns early with base still empty.
WxResult TaskStore::ReadTaskBase(const TaskKey& key, TaskBase& base) {
    std::lock_guard lock(m_csStore);
    base = TaskBase();
    WxResult status = EnsureBaseTable();
    std::vector<SProperty> rows;
    if (status == WX_OK)
        status = QueryRows(
            "SELECT revision, edited, copy FROM task_base WHERE taskid = ? AND repeat_no = ?;",
            {key.first, key.second}, rows);
    if (status != WX_OK) return status;
    TaskRecord* stored = nullptr;
    // The result is ignored: an unknown task leaves stored null, and the fallback below is
    // skipped.
    FindTask(key.first, key.second, stored);
    if (!rows.empty()) {
        const SProperty& row = rows.front();
        // Revision and edited are taken from the row even when the copy then fails to decode, so
        // the merge still sees when the task was last edited here.
        base.nRevision = RowInt64(row, "revision");
        base.tEdited = RowInt64(row, "edited");
        if (auto it = row.find("copy"); it != row.end()) {
            if (!DecodeCopy(it->second, base)) {
                // Unreadable: merged as if no copy were known.
                TaskBase known;
                known.nRevision = base.nRevision;
                known.tEdited = base.tEdited;
                base = std::move(known);
                return WX_OK;
            }
            // bCopy is set only after a full decode, so a partial decode never counts as a known
            // copy.
            base.bCopy = true;
            return WX_OK;
        }
    }
    // Without local changes the task is the service's copy as last received.
    if (stored && stored->sStatusLog.empty()) CopyInto(*stored, base);
    return WX_OK;
}

// A new task (stored null) is inserted, and its link rows are written without deleting first,
// since none exist yet. A known task is updated, and its link rows are deleted and rewritten.
WxResult TaskStore::WriteServiceRowAndLinks(TaskRecord& record, const TaskRecord* stored) {
    const TaskKey key = KeyOf(record);
    WxResult status = WriteTaskRow(record, stored == nullptr);
    // Link rows are rewritten only where the task has or had some.
    if (status == WX_OK && (!record.vAssignItems.empty() || m_assignItems.count(key)))
        status = WriteAssignItems(record, stored != nullptr);
    if (status == WX_OK && (!record.vReminders.empty() || m_reminders.count(key)))
        status = WriteReminders(record, stored != nullptr);
    if (status == WX_OK && (!record.vTags.empty() || (stored && !stored->vTags.empty())))
        status = WriteTaskTags(record, stored != nullptr);
    return status;
}

// Stores the service's version of a task as it arrived, with no local change mark. It writes the
// row, the links and the base in one transaction, then updates memory and refiles the task by its
// state.
WxResult TaskStore::ApplyServiceTask(TaskRecord& task, std::int64_t revision) {
    std::lock_guard lock(m_csStore);
    TaskRecord* stored = nullptr;
    FindTask(task.sId, task.sRepeatNo, stored);
    TaskRecord record = task;
    // A cleared status log marks the stored record as matching the service, which ReadTaskBase and
    // NoteLocalChange rely on.
    record.sStatusLog.clear();
    ApplyInboxRule(record);
    // A task known here takes the service's deletion or Trash at the time it
    // arrives, as the state operations with the service's data do.
    if (stored) {
        const wexo::UnixTime now = wexo::Now();
        // Archiving from the service is stored as deletion: only tDeleted is restamped, and
        // TargetOf files either one under removed.
        if (record.tDeleted || record.tArchived) {
            record.tDeleted = now;
        } else if (record.tTrashed) {
            record.tTrashed = now;
        }
    }
    // ApplyInboxRule and the restamping above are the only changes made to record, so comparing
    // these three fields tells whether record still equals what the service sent. If it does, no
    // copy is written. If it does not, the service's own task is kept as the base, so a later
    // merge compares against what the service actually holds.
    const bool sameAsService = record.tStartAt == task.tStartAt &&
                               record.tDeleted == task.tDeleted && record.tTrashed == task.tTrashed;

    std::optional<StoreTransaction> transaction;
    // A transaction is opened only when none is open, so a batch of service tasks can share the
    // caller's transaction and this function does not commit it.
    if (m_nTransactionDepth == 0) transaction.emplace(*this);
    WxResult status = transaction ? transaction->Status() : WX_OK;
    if (status == WX_OK) status = WriteServiceRowAndLinks(record, stored);
    if (status == WX_OK)
        status = WriteBase(KeyOf(record), revision, sameAsService ? nullptr : &task);
    if (status == WX_OK && transaction) status = transaction->Commit();
    if (status != WX_OK) return status;

    // Copy before the old link records go: the caller's record may point at them.
    SyncAssignList(record);
    SyncReminderList(record);
    const TaskKey key = KeyOf(record);
    // The known record is overwritten in place and then taken out and placed again, so it moves to
    // the map its new state calls for.
    if (stored) {
        *stored = record;
        PlaceTask(TakeTask(key), kFileByState);
    } else {
        PlaceTask(NewTask(TaskRecord(record)), kFileByState);
    }
    // The caller's task receives the stored form, with the inbox rule, the new times and the
    // store-owned link pointers.
    task = std::move(record);
    ChangedTask(key);
    return WX_OK;
}

// Stores the result of a merge over an existing task and keeps service as its base at the given
// revision. A task not in memory gives WX_ERROR_NOT_FOUND before anything is written.
WxResult TaskStore::StoreMergedTask(TaskRecord& merged, const TaskRecord& service,
                                    std::int64_t revision) {
    std::lock_guard lock(m_csStore);
    TaskRecord* stored = nullptr;
    if (FindTask(merged.sId, merged.sRepeatNo, stored) != WX_OK) return WX_ERROR_NOT_FOUND;
    TaskRecord record = merged;
    ApplyInboxRule(record);
    // The merged task keeps a pending local mark: its own, else the stored one, else "MOD". An
    // empty log would make the task look unchanged against the service.
    if (record.sStatusLog.empty()) record.sStatusLog = stored->sStatusLog;
    if (record.sStatusLog.empty()) record.sStatusLog = "MOD";

    std::optional<StoreTransaction> transaction;
    if (m_nTransactionDepth == 0) transaction.emplace(*this);
    WxResult status = transaction ? transaction->Status() : WX_OK;
    if (status == WX_OK) status = WriteTaskRow(record, false);
    if (status == WX_OK) status = WriteTaskLinks(record);
    if (status == WX_OK) status = WriteBase(KeyOf(record), revision, &service);
    if (status == WX_OK && transaction) status = transaction->Commit();
    if (status != WX_OK) return status;

    SyncAssignList(record);
    SyncReminderList(record);
    *stored = record;
    const TaskKey key = KeyOf(record);
    PlaceTask(TakeTask(key), kFileByState);
    merged = std::move(record);
    ChangedTask(key);
    return WX_OK;
}

// After a push, the pushed version becomes the base at the service's revision. This always opens
// its own transaction, and it leaves the row in the task table and the memory records untouched.
WxResult TaskStore::RecordPushedBase(const TaskRecord& pushed, std::int64_t revision) {
    std::lock_guard lock(m_csStore);
    StoreTransaction transaction(*this);
    WxResult status = transaction.Status();
    if (status == WX_OK) status = WriteBase(KeyOf(pushed), revision, &pushed);
    if (status == WX_OK) status = transaction.Commit();
    return status;
}
