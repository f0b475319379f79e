/*
 * Implements the account write transaction handed out by the SQL storage: one object owns a leased
 * session on which a write transaction is already open, plus the account id and the stamp taken
 * for this write. Every Put and Ensure method upserts rows keyed by that account and writes that
 * same stamp into them, so a reader asking for rows stamped at or above a value sees the whole
 * write together. Callers run any number of writes, may read a task back with ReadTask, and then
 * call Commit. An object dropped without Commit rolls its transaction back.
 */
#include "sql_account_write.h"

#include "task_rows.h"

namespace wexo::server::sql {

namespace {

class SqlAccountWrite : public AccountWrite {
public:
    SqlAccountWrite(SessionPool::Lease lease, AccountId account, UnixTime stamp)
        : m_lease(std::move(lease)), m_account(account), m_stamp(stamp) {}

    // Rolls back whenever Commit was never called, so dropping the object is how a caller abandons
    // a write after one of its statements has returned an error.
    ~SqlAccountWrite() override {
        if (!m_done) m_lease->Rollback();
    }

    UnixTime Stamp() const override { return m_stamp; }

    // Inserts the project, or overwrites every column but the key when the account already has one
    // of that name; the stamp column always takes this write's stamp. The position is widened to
    // int64 because a Param holds only int64 or text.
    Result<void> PutProject(const ProjectRecord& p) override {
        return m_lease->Execute(
            "INSERT INTO projects (account_id, name, completed, created, deleted, position, stamp) "
            "VALUES ($1, $2, $3, $4, $5, $6, $7) "
            "ON CONFLICT (account_id, name) DO UPDATE SET completed = excluded.completed, "
            "created = excluded.created, deleted = excluded.deleted, "
            "position = excluded.position, stamp = excluded.stamp",
            {m_account, p.sName, p.tCompleted, p.tCreated, p.tDeleted, std::int64_t{p.nPosition},
             m_stamp});
    }

    Result<void> PutContext(const ContextRecord& c) override {
        return m_lease->Execute(
            "INSERT INTO contexts (account_id, name, created, deleted, position, stamp) "
            "VALUES ($1, $2, $3, $4, $5, $6) "
            "ON CONFLICT (account_id, name) DO UPDATE SET created = excluded.created, "
            "deleted = excluded.deleted, position = excluded.position, stamp = excluded.stamp",
            {m_account, c.sName, c.tCreated, c.tDeleted, std::int64_t{c.nPosition}, m_stamp});
    }

    // Writes a task in five steps: upsert the task row keyed by (account, id, repeat_no), raise
    // its revision, delete its reminders, tags and assignments, then insert the entry's lists
    // afresh. Children are replaced, not merged, so the stored lists always equal the ones last
    // written. The first failing statement returns its error at once and leaves the earlier
    // statements in the open transaction.
    Result<void> PutTask(const StoredTask& entry) override {
        const TaskRecord& t = entry.record;
        Params params;
        // Two more than the task columns: the account id goes first and the stamp last.
        params.reserve(static_cast<std::size_t>(TaskColumnCount()) + 2);
        params.emplace_back(m_account);
        AppendTaskParams(params, t);
        params.emplace_back(m_stamp);
        // Built once per process. Its placeholders start at $1 and cover TaskColumnCount() + 2
        // values, matching the order of params: account, the task columns, then the stamp.
        static const std::string sql = "INSERT INTO tasks (account_id, " + TaskColumnList() +
                                       ", stamp) VALUES (" +
                                       Placeholders(1, TaskColumnCount() + 2) +
                                       ") ON CONFLICT (account_id, id, repeat_no) DO UPDATE SET " +
                                       TaskUpdateList() + ", stamp = excluded.stamp";
        if (auto r = m_lease->Execute(sql, params); !r) return r;

        const Params key{m_account, t.sId, t.sRepeatNo};
        // The revision row comes after the task row because the schema makes task_revisions refer
        // to tasks. A new key starts at revision 1, and every later PutTask adds one, even when
        // the data written is identical.
        if (auto r = m_lease->Execute(
                "INSERT INTO task_revisions (account_id, task_id, repeat_no, revision) "
                "VALUES ($1, $2, $3, 1) ON CONFLICT (account_id, task_id, repeat_no) "
                "DO UPDATE SET revision = task_revisions.revision + 1",
                key);
            !r)
            return r;
        // The table names are fixed literals, so only these three statements are ever built here.
        for (const char* table : {"task_reminders", "task_tags", "task_assignments"}) {
            auto r =
                m_lease->Execute(std::string("DELETE FROM ") + table +
                                     " WHERE account_id = $1 AND task_id = $2 AND repeat_no = $3",
                                 key);
            if (!r) return r;
        }
        // Numbering restarts at 0 for each list and seq is part of each child table's key, so a
        // list may hold the same value twice (two equal tags get seq 0 and 1) and the ORDER BY seq
        // used by the readers gives back the written order.
        std::int64_t seq = 0;
        for (const ReminderRecord& rem : entry.vReminders) {
            auto r = m_lease->Execute(
                "INSERT INTO task_reminders (account_id, task_id, repeat_no, seq, mode, time, "
                "view, "
                "sent) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
                {m_account, t.sId, t.sRepeatNo, seq++, rem.sMode, rem.tTime, rem.sView,
                 std::int64_t{rem.bSent ? 1 : 0}});
            if (!r) return r;
        }
        seq = 0;
        for (const std::string& tag : t.vTags) {
            auto r = m_lease->Execute(
                "INSERT INTO task_tags (account_id, task_id, repeat_no, seq, name) "
                "VALUES ($1, $2, $3, $4, $5)",
                {m_account, t.sId, t.sRepeatNo, seq++, tag});
            if (!r) return r;
        }
        seq = 0;
        for (const AssignItem& item : entry.vAssignItems) {
            auto r = m_lease->Execute(
                "INSERT INTO task_assignments (account_id, task_id, repeat_no, seq, contact, "
                "status) VALUES ($1, $2, $3, $4, $5, $6)",
                {m_account, t.sId, t.sRepeatNo, seq++, item.sContact, item.sStatus});
            if (!r) return r;
        }
        return {};
    }

    // Reads one task inside this same transaction, so it sees what this write has already put. An
    // absent key yields an empty optional rather than an error. Child lists come back in seq
    // order, each item tagged with the requested id and repeat number.
    Result<std::optional<StoredTask>> ReadTask(const std::string& id,
                                               const std::string& repeatNo) override {
        const Params key{m_account, id, repeatNo};
        auto rows = m_lease->Query("SELECT " + TaskColumnList() + ", " + TaskRevisionColumn() +
                                       " FROM tasks WHERE account_id = $1 AND id = $2 AND "
                                       "repeat_no = $3",
                                   key);
        if (!rows) return rows.error();
        if (rows->empty()) return std::optional<StoredTask>();
        StoredTask task;
        task.record = TaskFromRow(rows.value(), 0, 0);
        // The revision column is selected right after the task columns, so it sits at index
        // TaskColumnCount().
        task.nRevision = rows->Int(0, static_cast<std::size_t>(TaskColumnCount()));
        const std::string where =
            " WHERE account_id = $1 AND task_id = $2 AND repeat_no = $3 ORDER BY seq";

        auto reminders =
            m_lease->Query("SELECT mode, time, view, sent FROM task_reminders" + where, key);
        if (!reminders) return reminders.error();
        for (std::size_t i = 0; i < reminders->size(); ++i) {
            ReminderRecord r;
            r.sTaskId = id;
            r.sRepeatNo = repeatNo;
            r.sMode = reminders->Text(i, 0);
            r.tTime = reminders->Int(i, 1);
            r.sView = reminders->Text(i, 2);
            // Any nonzero stored value reads back as 1.
            r.bSent = reminders->Int(i, 3) != 0 ? 1 : 0;
            task.vReminders.push_back(std::move(r));
        }
        auto tags = m_lease->Query("SELECT name FROM task_tags" + where, key);
        if (!tags) return tags.error();
        for (std::size_t i = 0; i < tags->size(); ++i)
            task.record.vTags.push_back(tags->Text(i, 0));
        auto items = m_lease->Query("SELECT contact, status FROM task_assignments" + where, key);
        if (!items) return items.error();
        for (std::size_t i = 0; i < items->size(); ++i) {
            AssignItem item;
            item.sTaskId = id;
            item.sRepeatNo = repeatNo;
            item.sContact = items->Text(i, 0);
            item.sStatus = items->Text(i, 1);
            task.vAssignItems.push_back(std::move(item));
        }
        return std::optional<StoredTask>(std::move(task));
    }

    // Makes sure a live project of that name exists. A new one gets created and stamp set to this
    // write's stamp ($3 is used twice) and zeros elsewhere. A deleted one is revived and
    // restamped. A live one is left untouched, stamp included, because the WHERE on the conflict
    // update skips it. The three methods below follow the same rule for their tables.
    Result<void> EnsureProject(const std::string& name) override {
        return m_lease->Execute(
            "INSERT INTO projects (account_id, name, completed, created, deleted, position, stamp) "
            "VALUES ($1, $2, 0, $3, 0, 0, $3) ON CONFLICT (account_id, name) DO UPDATE SET "
            "deleted = 0, stamp = excluded.stamp WHERE projects.deleted <> 0",
            {m_account, name, m_stamp});
    }

    Result<void> EnsureContext(const std::string& name) override {
        return m_lease->Execute(
            "INSERT INTO contexts (account_id, name, created, deleted, position, stamp) "
            "VALUES ($1, $2, $3, 0, 0, $3) ON CONFLICT (account_id, name) DO UPDATE SET "
            "deleted = 0, stamp = excluded.stamp WHERE contexts.deleted <> 0",
            {m_account, name, m_stamp});
    }

    Result<void> EnsureTag(const std::string& name) override {
        return m_lease->Execute(
            "INSERT INTO tags (account_id, name, created, deleted, rank, stamp) "
            "VALUES ($1, $2, $3, 0, 0, $3) ON CONFLICT (account_id, name) DO UPDATE SET "
            "deleted = 0, stamp = excluded.stamp WHERE tags.deleted <> 0",
            {m_account, name, m_stamp});
    }

    // A revived contact also gets its updated time set to this stamp.
    Result<void> EnsureContact(const std::string& email) override {
        return m_lease->Execute(
            "INSERT INTO contacts (account_id, email, birthday, notes, name, phone, status, "
            "created, deleted, updated, stamp) VALUES ($1, $2, '', '', '', '', '', $3, 0, $3, $3) "
            "ON CONFLICT (account_id, email) DO UPDATE SET deleted = 0, updated = excluded.stamp, "
            "stamp = excluded.stamp WHERE contacts.deleted <> 0",
            {m_account, email, m_stamp});
    }

    // The flag is set before committing, so once Commit is called the destructor never issues a
    // rollback, whatever the commit returns.
    Result<void> Commit() override {
        m_done = true;
        return m_lease->Commit();
    }

private:
    // The session on which every statement of this write runs, held for the object's whole life.
    SessionPool::Lease m_lease;
    AccountId m_account;
    // The account's stamp taken when the write began. It is written into every row this object
    // touches.
    UnixTime m_stamp;
    bool m_done = false;
};

}  // namespace

// The lease must already be inside a write transaction, and the stamp must be the one taken in
// that transaction.
std::unique_ptr<AccountWrite> MakeAccountWrite(SessionPool::Lease lease, AccountId account,
                                               UnixTime stamp) {
    return std::make_unique<SqlAccountWrite>(std::move(lease), account, stamp);
}

}  // namespace wexo::server::sql
