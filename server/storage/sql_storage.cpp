/*
 * Implements the storage interface over pooled SQL sessions, leaving only the schema text, the
 * optional schema lock and the name of the two-argument maximum to the dialect. Each call acquires
 * a pooled session for its own length, except BeginWrite, which hands its session and open
 * transaction over to an AccountWrite until commit. Every account row carries a stamp that never
 * goes down: TakeStamp raises it to at least the current time under the row lock, writes copy it
 * into each row they touch, and ReadChanges returns every row whose stamp is at or above the
 * caller's since, together with the stamp it took.
 */
#include "sql_storage.h"

#include <unordered_map>

#include "sql_account_write.h"
#include "task_rows.h"

namespace wexo::server::sql {

namespace {

// The order here fixes the column indices AccountFromRow reads.
constexpr const char* kAccountColumns =
    "id, username, email, password_hash, created, language, user_timezone, week_start";

// Reads one row of a query that selected kAccountColumns, by position.
Account AccountFromRow(const Rows& r, std::size_t row) {
    Account a;
    a.nId = r.Int(row, 0);
    a.sUsername = r.Text(row, 1);
    a.sEmail = r.Text(row, 2);
    a.sPasswordHash = r.Text(row, 3);
    a.tCreated = r.Int(row, 4);
    a.sLanguage = r.Text(row, 5);
    a.sUserTimezone = r.Text(row, 6);
    a.sWeekStart = r.Text(row, 7);
    return a;
}

// Runs `body` inside a transaction of the given kind, committing when it
// succeeds and rolling back otherwise.
template <class T, class Body>
Result<T> InTransaction(Session& session, Transaction kind, Body body) {
    // When Begin fails nothing was opened, so there is nothing to roll back.
    if (auto r = session.Begin(kind); !r) return r.error();
    // The body must run its statements on the same session for them to fall inside this
    // transaction.
    Result<T> result = body();
    if (!result) {
        session.Rollback();
        return result;
    }
    // A failing commit replaces the body's value with its own error.
    if (auto r = session.Commit(); !r) return r.error();
    return result;
}

}  // namespace

std::string NameKey(std::string_view text) {
    std::string key(text);
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

SqlStorage::SqlStorage(Dialect dialect, SessionPool::Opener open, int connections)
    : m_dialect(std::move(dialect)), m_pool(std::move(open), connections) {}

// Runs the lock statement first, when the dialect gives one, then every schema statement in list
// order, all in one write transaction; the first failure rolls back everything done so far.
Result<void> SqlStorage::CreateSchema() {
    auto session = m_pool.Acquire();
    if (!session) return session.error();
    Session& s = *session.value();
    auto done = InTransaction<bool>(s, Transaction::kWrite, [&]() -> Result<bool> {
        if (!m_dialect.sSchemaLock.empty()) {
            if (auto r = s.Query(m_dialect.sSchemaLock); !r) return r.error();
        }
        for (const std::string& statement : m_dialect.vSchema) {
            if (auto r = s.Execute(statement); !r) return r.error();
        }
        return true;
    });
    // The body's true is discarded; only success or error matters to the caller.
    if (!done) return done.error();
    return {};
}

// Stores each name next to its NameKey, so the schema's unique keys reject names differing only in
// ASCII case. The stamp starts at 0, and RETURNING id hands back the id the database chose. A
// duplicate key comes back as the session's error; the SQLite session reports it as kConflict.
Result<AccountId> SqlStorage::CreateAccount(const Account& a) {
    auto session = m_pool.Acquire();
    if (!session) return session.error();
    Session& s = *session.value();
    auto rows = s.Query(
        "INSERT INTO accounts (username, username_key, email, email_key, password_hash, created, "
        "stamp, language, user_timezone, week_start) "
        "VALUES ($1, $2, $3, $4, $5, $6, 0, $7, $8, $9) RETURNING id",
        {a.sUsername, NameKey(a.sUsername), a.sEmail, NameKey(a.sEmail), a.sPasswordHash,
         a.tCreated, a.sLanguage, a.sUserTimezone, a.sWeekStart});
    if (!rows) return rows.error();
    // A successful insert that returns no row is reported as a storage error.
    if (rows->empty()) return MakeError(ErrorCode::kStorage, "no id for the new account");
    return rows->Int(0, 0);
}

// One key is matched against both the username key and the email key, so "BOB" finds an account
// named "bob" as well as one whose address lowers to "bob". Only the first row returned is used.
Result<Account> SqlStorage::FindAccount(std::string_view login) {
    auto session = m_pool.Acquire();
    if (!session) return session.error();
    std::string key = NameKey(login);
    auto rows = session.value()->Query(std::string("SELECT ") + kAccountColumns +
                                           " FROM accounts WHERE username_key = $1 OR "
                                           "email_key = $1",
                                       {key});
    if (!rows) return rows.error();
    if (rows->empty()) return MakeError(ErrorCode::kNotFound, "no such account");
    return AccountFromRow(rows.value(), 0);
}

Result<void> SqlStorage::SetPasswordHash(AccountId id, const std::string& hash) {
    auto session = m_pool.Acquire();
    if (!session) return session.error();
    // RETURNING turns the update into a query, so an unknown id shows up as zero rows; Execute
    // reports no count.
    auto rows = session.value()->Query(
        "UPDATE accounts SET password_hash = $2 WHERE id = $1 RETURNING id", {id, hash});
    if (!rows) return rows.error();
    if (rows->empty()) return MakeError(ErrorCode::kNotFound, "no such account");
    return {};
}

// Counts one more failure for a key within a time window. With window 600 and now 1000, this key's
// row is deleted when its window began at 400 or earlier; the upsert then starts a new row with
// count 1 and window_start 1000, or adds one to a surviving row and keeps its start. The delete
// and the upsert share one write transaction, so concurrent callers never both start a fresh
// window.
Result<Counter> SqlStorage::AddToCounter(const std::string& key, UnixTime now, UnixTime window) {
    auto session = m_pool.Acquire();
    if (!session) return session.error();
    Session& s = *session.value();
    return InTransaction<Counter>(s, Transaction::kWrite, [&]() -> Result<Counter> {
        // This key's window, when it has ended; and anything no window can
        // still hold, so the table does not grow without end.
        if (auto r =
                s.Execute("DELETE FROM login_failures WHERE (key = $1 AND window_start <= $2) OR "
                          "window_start <= $3",
                          {key, now - window, now - kLongestCounterWindow});
            !r)
            return r.error();
        // The count and window_start returned are those of the row after this insert or increment.
        auto rows = s.Query(
            "INSERT INTO login_failures (key, window_start, count) VALUES ($1, $2, 1) "
            "ON CONFLICT (key) DO UPDATE SET count = login_failures.count + 1 "
            "RETURNING count, window_start",
            {key, now});
        if (!rows) return rows.error();
        if (rows->empty()) return MakeError(ErrorCode::kStorage, "no counter");
        return Counter{static_cast<int>(rows->Int(0, 0)), rows->Int(0, 1)};
    });
}

// Uses the same boundary as AddToCounter, now - window, with the opposite comparison: with window
// 600 and now 1000, a row that began at 401 is counted and one that began at 400 is not. No row
// gives a default Counter, and nothing is deleted here.
Result<Counter> SqlStorage::ReadCounter(const std::string& key, UnixTime now, UnixTime window) {
    auto session = m_pool.Acquire();
    if (!session) return session.error();
    auto rows = session.value()->Query(
        "SELECT count, window_start FROM login_failures WHERE key = $1 AND window_start > $2",
        {key, now - window});
    if (!rows) return rows.error();
    if (rows->empty()) return Counter{};
    return Counter{static_cast<int>(rows->Int(0, 0)), rows->Int(0, 1)};
}

// Removes the key's row whatever its window, so the next AddToCounter starts again at 1.
Result<void> SqlStorage::ClearCounter(const std::string& key) {
    auto session = m_pool.Acquire();
    if (!session) return session.error();
    return session.value()->Execute("DELETE FROM login_failures WHERE key = $1", {key});
}

// Sets the account's stamp to the larger of itself and now and returns the result: a stored 1005
// with now 1000 stays 1005. Run inside a transaction, the update holds the account row's lock
// until that transaction ends. No row means the account does not exist.
Result<UnixTime> SqlStorage::TakeStamp(Session& s, AccountId account, UnixTime now) {
    auto rows = s.Query("UPDATE accounts SET stamp = " + m_dialect.sGreatest +
                            "(stamp, $2) WHERE id = $1 RETURNING stamp",
                        {account, now});
    if (!rows) return rows.error();
    if (rows->empty()) return MakeError(ErrorCode::kNotFound, "no such account");
    return rows->Int(0, 0);
}

// On success the session, with its open write transaction, moves into the returned AccountWrite,
// which commits it or rolls it back.
Result<std::unique_ptr<AccountWrite>> SqlStorage::BeginWrite(AccountId account, UnixTime now) {
    auto session = m_pool.Acquire();
    if (!session) return session.error();
    Session& s = *session.value();
    if (auto r = s.Begin(Transaction::kWrite); !r) return r.error();
    // Taking the stamp locks the account's row until the commit, so the
    // writes of one account are serialised and their stamps never go back.
    Result<UnixTime> stamp = TakeStamp(s, account, now);
    if (!stamp) {
        // The transaction was begun here and no AccountWrite yet owns it, so it must be rolled
        // back here.
        s.Rollback();
        return stamp.error();
    }
    return MakeAccountWrite(std::move(session.value()), account, stamp.value());
}

// Returns every project, context, tag, contact and task of the account whose stamp is at or above
// since; a row stamped exactly at since is returned again. The stamp is taken in a first, short
// transaction and all reads happen in a second, snapshot transaction, so the answer is one
// consistent state that includes every write stamped below the returned server time.
Result<ChangeSet> SqlStorage::ReadChanges(AccountId account, UnixTime since, UnixTime now) {
    auto session = m_pool.Acquire();
    if (!session) return session.error();
    Session& s = *session.value();

    // The server time is raised into the account's stamp, under its row lock,
    // before anything is read: a write still running holds the lock and
    // commits first; a write that starts later gets a stamp at or above it.
    Result<UnixTime> serverTime =
        InTransaction<UnixTime>(s, Transaction::kRelaxedWrite,
                                [&]() -> Result<UnixTime> { return TakeStamp(s, account, now); });
    if (!serverTime) return serverTime.error();

    return InTransaction<ChangeSet>(s, Transaction::kSnapshot, [&]() -> Result<ChangeSet> {
        ChangeSet changes;
        changes.tServerTime = serverTime.value();
        // Every top-level query binds $1 to the account and $2 to since.
        const Params key{account, since};

        auto projects = s.Query(
            "SELECT name, completed, created, deleted, position FROM projects "
            "WHERE account_id = $1 AND stamp >= $2",
            key);
        if (!projects) return projects.error();
        for (std::size_t i = 0; i < projects->size(); ++i) {
            ProjectRecord p;
            p.sName = projects->Text(i, 0);
            p.tCompleted = projects->Int(i, 1);
            p.tCreated = projects->Int(i, 2);
            p.tDeleted = projects->Int(i, 3);
            p.nPosition = static_cast<std::int32_t>(projects->Int(i, 4));
            changes.vProjects.push_back(std::move(p));
        }

        auto contexts = s.Query(
            "SELECT name, created, deleted, position FROM contexts "
            "WHERE account_id = $1 AND stamp >= $2",
            key);
        if (!contexts) return contexts.error();
        for (std::size_t i = 0; i < contexts->size(); ++i) {
            ContextRecord c;
            c.sName = contexts->Text(i, 0);
            c.tCreated = contexts->Int(i, 1);
            c.tDeleted = contexts->Int(i, 2);
            c.nPosition = static_cast<std::int32_t>(contexts->Int(i, 3));
            changes.vContexts.push_back(std::move(c));
        }

        auto tags = s.Query(
            "SELECT name, created, deleted, rank FROM tags WHERE account_id = $1 AND stamp >= $2",
            key);
        if (!tags) return tags.error();
        for (std::size_t i = 0; i < tags->size(); ++i) {
            TagRecord t;
            t.sName = tags->Text(i, 0);
            t.tCreated = tags->Int(i, 1);
            t.tDeleted = tags->Int(i, 2);
            t.nRank = static_cast<std::int32_t>(tags->Int(i, 3));
            changes.vTags.push_back(std::move(t));
        }

        auto contacts = s.Query(
            "SELECT email, birthday, notes, name, phone, status, created, deleted, updated "
            "FROM contacts WHERE account_id = $1 AND stamp >= $2",
            key);
        if (!contacts) return contacts.error();
        for (std::size_t i = 0; i < contacts->size(); ++i) {
            ContactRecord c;
            c.sEmail = contacts->Text(i, 0);
            c.sBirthday = contacts->Text(i, 1);
            c.sNotes = contacts->Text(i, 2);
            c.sName = contacts->Text(i, 3);
            c.sPhone = contacts->Text(i, 4);
            c.sStatus = contacts->Text(i, 5);
            c.tCreated = contacts->Int(i, 6);
            c.tDeleted = contacts->Int(i, 7);
            c.tUpdated = contacts->Int(i, 8);
            changes.vContacts.push_back(std::move(c));
        }

        auto tasks = s.Query("SELECT " + TaskColumnList() + ", " + TaskRevisionColumn() +
                                 " FROM tasks WHERE account_id = $1 AND stamp >= $2",
                             key);
        if (!tasks) return tasks.error();
        // Maps id, NUL and repeat number to a position in vTasks; positions rather than pointers
        // stay valid as the vector grows.
        std::unordered_map<std::string, std::size_t> index;
        index.reserve(tasks->size());
        changes.vTasks.reserve(tasks->size());
        for (std::size_t i = 0; i < tasks->size(); ++i) {
            StoredTask entry;
            entry.record = TaskFromRow(tasks.value(), i, 0);
            entry.nRevision = tasks->Int(i, static_cast<std::size_t>(TaskColumnCount()));
            // The id never holds a NUL, so the pair joined with one is unique.
            index.emplace(entry.record.sId + '\0' + entry.record.sRepeatNo, changes.vTasks.size());
            changes.vTasks.push_back(std::move(entry));
        }
        // Finds the task a child row belongs to by its first two columns, or null, in which case
        // the child row is skipped.
        auto owner = [&](const Rows& rows, std::size_t i) -> StoredTask* {
            auto it = index.find(rows.Text(i, 0) + '\0' + rows.Text(i, 1));
            return it == index.end() ? nullptr : &changes.vTasks[it->second];
        };
        // Child tables have no stamp column, so they are chosen through their task's stamp with
        // the same filter as the tasks query. Rows of different tasks may interleave, but ORDER BY
        // c.seq keeps each task's own children in ascending seq, which is the order they are
        // appended in.
        const std::string join =
            " JOIN tasks t ON t.account_id = c.account_id AND t.id = c.task_id AND "
            "t.repeat_no = c.repeat_no WHERE t.account_id = $1 AND t.stamp >= $2 ORDER BY c.seq";

        auto reminders = s.Query(
            "SELECT c.task_id, c.repeat_no, c.mode, c.time, c.view, c.sent FROM task_reminders c" +
                join,
            key);
        if (!reminders) return reminders.error();
        for (std::size_t i = 0; i < reminders->size(); ++i) {
            if (StoredTask* task = owner(reminders.value(), i)) {
                ReminderRecord r;
                // The owner's own id and repeat number are copied, matching what ReadTask fills
                // in.
                r.sTaskId = task->record.sId;
                r.sRepeatNo = task->record.sRepeatNo;
                r.sMode = reminders->Text(i, 2);
                r.tTime = reminders->Int(i, 3);
                r.sView = reminders->Text(i, 4);
                r.bSent = reminders->Int(i, 5) != 0 ? 1 : 0;
                task->vReminders.push_back(std::move(r));
            }
        }

        auto taskTags =
            s.Query("SELECT c.task_id, c.repeat_no, c.name FROM task_tags c" + join, key);
        if (!taskTags) return taskTags.error();
        for (std::size_t i = 0; i < taskTags->size(); ++i) {
            if (StoredTask* task = owner(taskTags.value(), i))
                task->record.vTags.push_back(taskTags->Text(i, 2));
        }

        auto assignments = s.Query(
            "SELECT c.task_id, c.repeat_no, c.contact, c.status FROM task_assignments c" + join,
            key);
        if (!assignments) return assignments.error();
        for (std::size_t i = 0; i < assignments->size(); ++i) {
            if (StoredTask* task = owner(assignments.value(), i)) {
                AssignItem item;
                item.sTaskId = task->record.sId;
                item.sRepeatNo = task->record.sRepeatNo;
                item.sContact = assignments->Text(i, 2);
                item.sStatus = assignments->Text(i, 3);
                task->vAssignItems.push_back(std::move(item));
            }
        }
        return changes;
    });
}

}  // namespace wexo::server::sql
