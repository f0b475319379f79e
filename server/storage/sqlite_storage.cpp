/*
 * Provides the SQLite backend: each pooled session is one connection to the same file, and all
 * sessions of one storage share a mutex and a group flush. A write transaction takes the mutex
 * before BEGIN IMMEDIATE and gives it up once SQLite is back in autocommit mode. In WAL mode with
 * synchronous NORMAL, a durable commit waits for a log flush it may share with other commits.
 * Statements written with $n parameters are rewritten to ?n and kept prepared per connection,
 * keyed by their original text.
 */
#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <unordered_map>

#include "server/group_flush.h"
#include "server/storage_backends.h"
#include "sql_storage.h"

namespace wexo::server {

namespace {

using sql::Params;
using sql::Rows;

// Extended result codes are enabled on every connection, so code & 0xff gives the primary code.
// Only unique and primary-key violations become kConflict; every other failure, a foreign key or
// NOT NULL one included, is kStorage. The message comes from the connection when there is one,
// else from the code alone.
Error SqliteError(sqlite3* db, int code) {
    int base = code & 0xff;
    ErrorCode kind = base == SQLITE_CONSTRAINT && (code == SQLITE_CONSTRAINT_UNIQUE ||
                                                   code == SQLITE_CONSTRAINT_PRIMARYKEY)
                         ? ErrorCode::kConflict
                         : ErrorCode::kStorage;
    return MakeError(kind,
                     std::string("sqlite: ") + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code)));
}

// "$1" becomes "?1": SQLite's numbered parameter, bound by the same number.
std::string NumberedParameters(std::string_view text) {
    // Any '$' followed by a digit is changed, so "$10" becomes "?10" and binds the tenth value.
    std::string out(text);
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i] == '$' && out[i + 1] >= '0' && out[i + 1] <= '9') out[i] = '?';
    }
    return out;
}

// What the sessions of one storage share. The writers of one process queue
// on the mutex rather than in SQLite's busy handler, which sleeps in steps of
// up to 100 ms (other processes on the same file still meet the busy
// handler). Their commits share flushes of the write-ahead log.
struct SharedWrites {
    // Held by one session at a time, from the Begin of a write until that session is back in
    // autocommit mode.
    std::mutex mutex;
    GroupFlush flush;
};

class SqliteSession : public sql::Session {
public:
    // Takes ownership of the connection; the destructor closes it.
    SqliteSession(sqlite3* db, std::shared_ptr<SharedWrites> shared, bool walLog)
        : m_db(db), m_shared(std::move(shared)), m_bWalLog(walLog) {}

    ~SqliteSession() override {
        // Every cached statement is finalized before the connection is closed.
        for (auto& [text, stmt] : m_statements) sqlite3_finalize(stmt);
        sqlite3_close_v2(m_db);
    }

    Result<void> Execute(std::string_view text, const Params& params) override {
        auto rows = Run(text, params, false);
        if (!rows) return rows.error();
        return {};
    }

    Result<Rows> Query(std::string_view text, const Params& params) override {
        return Run(text, params, true);
    }

    // A snapshot is a plain deferred BEGIN and takes no mutex, so reads never queue behind this
    // process's writers. A write first blocks on the shared mutex, then begins IMMEDIATE to take
    // SQLite's write lock at once; if that BEGIN fails, Release gives the mutex back.
    Result<void> Begin(sql::Transaction kind) override {
        if (kind == sql::Transaction::kSnapshot) return Execute("BEGIN", {});
        m_held = std::unique_lock(m_shared->mutex);
        m_bDurable = kind == sql::Transaction::kWrite;
        return Release(Execute("BEGIN IMMEDIATE", {}));
    }

    // The commit itself only writes the log; the next writer may go on at
    // once. A durable write returns when a flush of the log that began after
    // its commit has ended; a relaxed one does not wait.
    Result<void> Commit() override {
        // Decided before COMMIT, since EndWrite may release the lock. Only a kWrite commit in WAL
        // mode waits; without WAL, synchronous FULL has SQLite flush each commit itself.
        const bool wait = m_held.owns_lock() && m_bDurable && m_bWalLog;
        Result<void> committed = Execute("COMMIT", {});
        // When COMMIT fails and the transaction stays open, EndWrite keeps the mutex until
        // Rollback.
        EndWrite();
        if (!committed || !wait) return committed;
        GroupFlush& flush = m_shared->flush;
        // Committed() is read after the commit, so the flush waited for covers it; FlushLog is
        // given as the way to flush.
        return flush.WaitFlushed(flush.Committed(), [this] { return FlushLog(); });
    }

    // ROLLBACK is issued only while a transaction is open; with none open this only releases the
    // mutex, so it may follow a failed Begin or a failed Commit.
    void Rollback() override {
        if (!sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        EndWrite();
    }

private:
    // Gives up the write lock when beginning failed.
    Result<void> Release(Result<void> r) {
        if (!r) EndWrite();
        return r;
    }

    void EndWrite() {
        // While SQLite still has a transaction open, the mutex stays held.
        if (!sqlite3_get_autocommit(m_db)) return;
        if (m_held.owns_lock()) m_held.unlock();
    }

    // Puts the write-ahead log on the disk, with every commit in it, made
    // through this connection or any other (one file, one flush).
    Result<void> FlushLog() {
        sqlite3_file* log = nullptr;
        // The journal pointer gives the file SQLite uses as its log; in WAL mode that is the
        // write-ahead log.
        int rc = sqlite3_file_control(m_db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log);
        if (rc != SQLITE_OK) return SqliteError(m_db, rc);
        if (!log || !log->pMethods)
            return MakeError(ErrorCode::kStorage, "sqlite: no write-ahead log to flush");
        rc = log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
        if (rc != SQLITE_OK) return SqliteError(nullptr, rc);
        return {};
    }

    // Compiles each distinct text once per connection; SQLITE_PREPARE_PERSISTENT marks the
    // statement for long reuse. Statements stay cached until the session is destroyed.
    Result<sqlite3_stmt*> Prepare(std::string_view text) {
        std::string key(text);
        if (auto it = m_statements.find(key); it != m_statements.end()) return it->second;
        std::string numbered = NumberedParameters(text);
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v3(m_db, numbered.c_str(), static_cast<int>(numbered.size()),
                                    SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if (rc != SQLITE_OK) return SqliteError(m_db, rc);
        m_statements.emplace(std::move(key), stmt);
        return stmt;
    }

    // Resets the cached statement and clears old bindings, binds params[i] to ?(i+1), then steps
    // to the end. SQLITE_STATIC lets SQLite read each string in place without copying; the steps
    // here all run while params is alive.
    Result<Rows> Run(std::string_view text, const Params& params, bool wantRows) {
        auto prepared = Prepare(text);
        if (!prepared) return prepared.error();
        sqlite3_stmt* stmt = prepared.value();
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        for (std::size_t i = 0; i < params.size(); ++i) {
            int index = static_cast<int>(i + 1);
            if (const auto* n = std::get_if<std::int64_t>(&params[i])) {
                sqlite3_bind_int64(stmt, index, *n);
            } else {
                const std::string& s = std::get<std::string>(params[i]);
                sqlite3_bind_text(stmt, index, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
            }
        }
        // The statement's column count fixes the width of Rows; a statement with no result columns
        // yields zero rows.
        int columns = sqlite3_column_count(stmt);
        Rows rows(static_cast<std::size_t>(columns));
        for (;;) {
            int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                // The error is read before the reset, which ends the failed step.
                Error error = SqliteError(m_db, sqlite3_extended_errcode(m_db));
                sqlite3_reset(stmt);
                return error;
            }
            // Execute still steps to the end, so every row an UPDATE or INSERT touches is written
            // even though its results are dropped.
            if (!wantRows) continue;
            for (int c = 0; c < columns; ++c) {
                // Every value is read as text; NULL gives a null pointer and is stored as "".
                // Rows::Int parses numbers from this text.
                const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                int size = sqlite3_column_bytes(stmt, c);
                rows.Add(bytes ? std::string(bytes, static_cast<std::size_t>(size))
                               : std::string());
            }
        }
        // Resetting after SQLITE_DONE ends the statement's run, so it holds no read on the file
        // between calls.
        sqlite3_reset(stmt);
        return rows;
    }

    sqlite3* m_db;
    std::shared_ptr<SharedWrites> m_shared;
    // Whether the file is in WAL mode, which decides whether Commit waits for a flush.
    const bool m_bWalLog;
    std::unique_lock<std::mutex> m_held;
    // True for a kWrite, false for a kRelaxedWrite; set at each write's Begin.
    bool m_bDurable = false;
    std::unordered_map<std::string, sqlite3_stmt*> m_statements;
};

// NOMUTEX because a session is used by one thread at a time. The 30 second busy timeout applies to
// other processes on the same file; writers of this process queue on the shared mutex instead.
Result<std::unique_ptr<sql::Session>> OpenSession(const std::string& path,
                                                  std::shared_ptr<SharedWrites> shared) {
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        Error error = SqliteError(db, rc);
        sqlite3_close_v2(db);
        return error;
    }
    sqlite3_busy_timeout(db, 30000);
    sqlite3_extended_result_codes(db, 1);
    // WAL lets readers run beside the one writer. Its commits are flushed by
    // the session (NORMAL: SQLite flushes only at checkpoints), so that
    // concurrent commits share a flush. Where the file cannot be in WAL
    // mode, SQLite flushes every commit itself (FULL).
    std::string mode;
    rc = sqlite3_exec(
        db, "PRAGMA journal_mode = WAL",
        [](void* out, int columns, char** values, char**) {
            if (columns > 0 && values[0]) *static_cast<std::string*>(out) = values[0];
            return 0;
        },
        &mode, nullptr);
    // Any answer other than "wal", or a failure, counts as no write-ahead log.
    const bool walLog = rc == SQLITE_OK && mode == "wal";
    for (const char* pragma : {walLog ? "PRAGMA synchronous = NORMAL" : "PRAGMA synchronous = FULL",
                               "PRAGMA foreign_keys = ON"}) {
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        Error error = SqliteError(db, rc);
        sqlite3_close_v2(db);
        return error;
    }
    return std::unique_ptr<sql::Session>(
        std::make_unique<SqliteSession>(db, std::move(shared), walLog));
}

sql::Dialect SqliteDialect() {
    sql::Dialect d;
    d.sGreatest = "MAX";
    d.vSchema = {
        "CREATE TABLE IF NOT EXISTS accounts ("
        " id INTEGER PRIMARY KEY,"
        " username TEXT NOT NULL, username_key TEXT NOT NULL UNIQUE,"
        " email TEXT NOT NULL, email_key TEXT NOT NULL UNIQUE,"
        " password_hash TEXT NOT NULL, created INTEGER NOT NULL, stamp INTEGER NOT NULL,"
        " language TEXT NOT NULL, user_timezone TEXT NOT NULL, week_start TEXT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS login_failures ("
        " key TEXT PRIMARY KEY, window_start INTEGER NOT NULL, count INTEGER NOT NULL)",
        "CREATE INDEX IF NOT EXISTS login_failures_window ON login_failures (window_start)",
        "CREATE TABLE IF NOT EXISTS projects ("
        " account_id INTEGER NOT NULL REFERENCES accounts (id), name TEXT NOT NULL,"
        " completed INTEGER NOT NULL, created INTEGER NOT NULL, deleted INTEGER NOT NULL,"
        " position INTEGER NOT NULL, stamp INTEGER NOT NULL, PRIMARY KEY (account_id, name))",
        "CREATE INDEX IF NOT EXISTS projects_stamp ON projects (account_id, stamp)",
        "CREATE TABLE IF NOT EXISTS contexts ("
        " account_id INTEGER NOT NULL REFERENCES accounts (id), name TEXT NOT NULL,"
        " created INTEGER NOT NULL, deleted INTEGER NOT NULL, position INTEGER NOT NULL,"
        " stamp INTEGER NOT NULL, PRIMARY KEY (account_id, name))",
        "CREATE INDEX IF NOT EXISTS contexts_stamp ON contexts (account_id, stamp)",
        "CREATE TABLE IF NOT EXISTS tags ("
        " account_id INTEGER NOT NULL REFERENCES accounts (id), name TEXT NOT NULL,"
        " created INTEGER NOT NULL, deleted INTEGER NOT NULL, rank INTEGER NOT NULL,"
        " stamp INTEGER NOT NULL, PRIMARY KEY (account_id, name))",
        "CREATE INDEX IF NOT EXISTS tags_stamp ON tags (account_id, stamp)",
        "CREATE TABLE IF NOT EXISTS contacts ("
        " account_id INTEGER NOT NULL REFERENCES accounts (id), email TEXT NOT NULL,"
        " birthday TEXT NOT NULL, notes TEXT NOT NULL, name TEXT NOT NULL, phone TEXT NOT NULL,"
        " status TEXT NOT NULL, created INTEGER NOT NULL, deleted INTEGER NOT NULL,"
        " updated INTEGER NOT NULL, stamp INTEGER NOT NULL, PRIMARY KEY (account_id, email))",
        "CREATE INDEX IF NOT EXISTS contacts_stamp ON contacts (account_id, stamp)",
        "CREATE TABLE IF NOT EXISTS tasks ("
        " account_id INTEGER NOT NULL REFERENCES accounts (id),"
        " id TEXT NOT NULL, repeat_no TEXT NOT NULL, title TEXT NOT NULL, notes TEXT NOT NULL,"
        " context TEXT NOT NULL, project TEXT NOT NULL, attribute TEXT NOT NULL,"
        " forwarded_by TEXT NOT NULL, all_day INTEGER NOT NULL, priority INTEGER NOT NULL,"
        " start_at INTEGER NOT NULL, end_at INTEGER NOT NULL, completed INTEGER NOT NULL,"
        " trashed INTEGER NOT NULL, archived INTEGER NOT NULL, deleted INTEGER NOT NULL,"
        " created INTEGER NOT NULL, updated INTEGER NOT NULL, hidden INTEGER NOT NULL,"
        " repeat_cycle INTEGER NOT NULL, repeat_ends_on INTEGER NOT NULL,"
        " repeat_mode TEXT NOT NULL, repeat_date TEXT NOT NULL, repeat_day TEXT NOT NULL,"
        " repeat_month TEXT NOT NULL, repeat_week TEXT NOT NULL,"
        " assignment_autocomplete TEXT NOT NULL, assignment_attribute TEXT NOT NULL,"
        " stamp INTEGER NOT NULL, PRIMARY KEY (account_id, id, repeat_no))",
        "CREATE INDEX IF NOT EXISTS tasks_stamp ON tasks (account_id, stamp)",
        "CREATE TABLE IF NOT EXISTS task_revisions ("
        " account_id INTEGER NOT NULL, task_id TEXT NOT NULL, repeat_no TEXT NOT NULL,"
        " revision INTEGER NOT NULL, PRIMARY KEY (account_id, task_id, repeat_no),"
        " FOREIGN KEY (account_id, task_id, repeat_no) REFERENCES tasks (account_id, id, "
        "repeat_no))",
        "CREATE TABLE IF NOT EXISTS task_reminders ("
        " account_id INTEGER NOT NULL, task_id TEXT NOT NULL, repeat_no TEXT NOT NULL,"
        " seq INTEGER NOT NULL, mode TEXT NOT NULL, time INTEGER NOT NULL, view TEXT NOT NULL,"
        " sent INTEGER NOT NULL, PRIMARY KEY (account_id, task_id, repeat_no, seq),"
        " FOREIGN KEY (account_id, task_id, repeat_no) REFERENCES tasks (account_id, id, "
        "repeat_no))",
        "CREATE TABLE IF NOT EXISTS task_tags ("
        " account_id INTEGER NOT NULL, task_id TEXT NOT NULL, repeat_no TEXT NOT NULL,"
        " seq INTEGER NOT NULL, name TEXT NOT NULL,"
        " PRIMARY KEY (account_id, task_id, repeat_no, seq),"
        " FOREIGN KEY (account_id, task_id, repeat_no) REFERENCES tasks (account_id, id, "
        "repeat_no))",
        "CREATE TABLE IF NOT EXISTS task_assignments ("
        " account_id INTEGER NOT NULL, task_id TEXT NOT NULL, repeat_no TEXT NOT NULL,"
        " seq INTEGER NOT NULL, contact TEXT NOT NULL, status TEXT NOT NULL,"
        " PRIMARY KEY (account_id, task_id, repeat_no, seq),"
        " FOREIGN KEY (account_id, task_id, repeat_no) REFERENCES tasks (account_id, id, "
        "repeat_no))",
    };
    return d;
}

}  // namespace

// The probe session is closed when this function returns. The opener captures the path and the
// shared state, so every session the pool opens later shares this one mutex and flush.
Result<std::unique_ptr<Storage>> OpenSqliteStorage(const std::string& path, int connections) {
    // Open one session at once so that a bad path is reported here, not on
    // the first request.
    auto shared = std::make_shared<SharedWrites>();
    auto probe = OpenSession(path, shared);
    if (!probe) return probe.error();
    return std::unique_ptr<Storage>(std::make_unique<sql::SqlStorage>(
        SqliteDialect(), [path, shared] { return OpenSession(path, shared); }, connections));
}

}  // namespace wexo::server
