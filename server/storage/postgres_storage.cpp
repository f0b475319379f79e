/*
 * Backs Storage with PostgreSQL through libpq. OpenPostgresStorage checks the connection info by
 * opening one session, then hands SqlStorage a dialect holding the schema and an opener that makes
 * a new PostgresSession on each call. All sessions of one storage share one GroupFlush, so durable
 * writes commit without waiting for the log and then wait on a flush that one waiting caller runs.
 * Each session prepares a statement the first time it sees its text and reuses it afterwards;
 * parameters are sent as text and cells come back as text in Rows.
 */
#include <libpq-fe.h>

#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>

#include "server/group_flush.h"
#include "server/storage_backends.h"
#include "sql_storage.h"

namespace wexo::server {

namespace {

using sql::Params;
using sql::Rows;

// A null connection (PQconnectdb could not allocate one) gives the fixed text; otherwise libpq's
// message is used, with trailing newlines and spaces trimmed.
std::string ConnectionMessage(PGconn* conn) {
    std::string message = conn ? PQerrorMessage(conn) : "out of memory";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    return "postgresql: " + message;
}

// A SQLSTATE of 23505 becomes kConflict; any other state, or none, becomes kStorage. When the
// result carries no message, including a null result, the connection's message is used instead.
Error ResultError(PGconn* conn, PGresult* res) {
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    ErrorCode kind =
        state && std::strcmp(state, "23505") == 0 ? ErrorCode::kConflict : ErrorCode::kStorage;
    std::string message = res ? PQresultErrorMessage(res) : "";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    if (message.empty()) return MakeError(kind, ConnectionMessage(conn));
    return MakeError(kind, "postgresql: " + message);
}

class PostgresSession : public sql::Session {
public:
    // The session owns conn from here on; the destructor closes it with PQfinish.
    PostgresSession(PGconn* conn, std::shared_ptr<GroupFlush> flush)
        : m_conn(conn), m_flush(std::move(flush)) {}
    ~PostgresSession() override { PQfinish(m_conn); }

    // Runs with wantRows false, so no cells are copied; only success or the error is kept.
    Result<void> Execute(std::string_view text, const Params& params) override {
        auto rows = Run(text, params, false);
        if (!rows) return rows.error();
        return {};
    }

    Result<Rows> Query(std::string_view text, const Params& params) override {
        return Run(text, params, true);
    }

    // Writes commit without waiting for the log, so that the account's row
    // lock is released at once and the next write of the account can go on;
    // a durable write then waits for a flush shared with the writes that
    // committed meanwhile.
    Result<void> Begin(sql::Transaction kind) override {
        // Cleared first because Rollback leaves the flag as it was: without this, a snapshot begun
        // after a rolled-back write would wait on a flush at its commit.
        m_bDurable = false;
        // Every query of a snapshot read sees one state of the database; such a transaction never
        // sets the flag and never waits on a flush.
        if (kind == sql::Transaction::kSnapshot)
            return Execute("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", {});
        // If BEGIN fails, the flag stays false.
        if (auto r = Execute("BEGIN", {}); !r) return r;
        // Only kWrite waits on a flush after COMMIT; any other non-snapshot kind also commits
        // without synchronous commit but is not made durable.
        m_bDurable = kind == sql::Transaction::kWrite;
        return Execute("SET LOCAL synchronous_commit TO OFF", {});
    }

    Result<void> Commit() override {
        // The exchange reads and clears the flag together, so it never outlives this commit, even
        // when COMMIT fails.
        const bool wait = std::exchange(m_bDurable, false);
        Result<void> committed = Execute("COMMIT", {});
        // A failed COMMIT is returned without waiting; so is a commit that was not marked durable.
        if (!committed || !wait) return committed;
        // The ticket is taken only after COMMIT returned, so any flush that begins later covers
        // it. Example: sessions commit and take tickets 1, 2 and 3 while another flush runs; when
        // that flush ends, the first to wake runs FlushLog on its own session covering ticket 3,
        // and all three return after it.
        return m_flush->WaitFlushed(m_flush->Committed(), [this] { return FlushLog(); });
    }

    void Rollback() override {
        // ROLLBACK is sent unless the connection reports idle; its result and any error are
        // dropped.
        if (PQtransactionStatus(m_conn) != PQTRANS_IDLE) PQclear(PQexec(m_conn, "ROLLBACK"));
    }

    // The pool drops a session whose connection is not OK when it comes back, instead of reusing
    // it.
    bool Broken() const override { return PQstatus(m_conn) != CONNECTION_OK; }

private:
    // A transaction that writes and commits with the session's own
    // (synchronous) setting: PostgreSQL flushes the log up to its commit,
    // and so every commit before it. A transaction that writes nothing
    // would not be flushed.
    Result<void> FlushLog() {
        // The upsert on id 1 keeps commit_flush at one row however many flushes run. It runs as
        // its own autocommit statement, after the SET LOCAL of the write has ended with that
        // write's COMMIT.
        return Execute(
            "INSERT INTO commit_flush (id, n) VALUES (1, 1) "
            "ON CONFLICT (id) DO UPDATE SET n = commit_flush.n + 1",
            {});
    }

    // Statements are cached per session by their exact text: the first use prepares under "s" plus
    // the cache size (s0, s1, ...), and later uses of the same text reuse that name. Parameter
    // types are left to the server. A failed prepare is not cached, so the next call tries again
    // under the same name.
    Result<std::string> Prepare(std::string_view text, int count) {
        std::string key(text);
        if (auto it = m_statements.find(key); it != m_statements.end()) return it->second;
        std::string name = "s" + std::to_string(m_statements.size());
        PGresult* res = PQprepare(m_conn, name.c_str(), key.c_str(), count, nullptr);
        if (PQresultStatus(res) != PGRES_COMMAND_OK) {
            Error error = ResultError(m_conn, res);
            PQclear(res);
            return error;
        }
        PQclear(res);
        m_statements.emplace(std::move(key), name);
        return name;
    }

    // Every parameter is bound in text format: an int64 as its decimal string, a string as its
    // bytes with an explicit length. The final 0 asks for text cells in the result as well.
    Result<Rows> Run(std::string_view text, const Params& params, bool wantRows) {
        auto name = Prepare(text, static_cast<int>(params.size()));
        if (!name) return name.error();
        // Reserved up front so push_back never reallocates: the c_str pointers kept in values must
        // stay valid until PQexecPrepared returns.
        std::vector<std::string> numbers;
        numbers.reserve(params.size());
        std::vector<const char*> values;
        std::vector<int> lengths;
        values.reserve(params.size());
        lengths.reserve(params.size());
        for (const sql::Param& p : params) {
            if (const auto* n = std::get_if<std::int64_t>(&p)) {
                numbers.push_back(std::to_string(*n));
                values.push_back(numbers.back().c_str());
                lengths.push_back(static_cast<int>(numbers.back().size()));
            } else {
                const std::string& s = std::get<std::string>(p);
                values.push_back(s.c_str());
                lengths.push_back(static_cast<int>(s.size()));
            }
        }
        PGresult* res = PQexecPrepared(m_conn, name->c_str(), static_cast<int>(params.size()),
                                       values.data(), lengths.data(), nullptr, 0);
        ExecStatusType status = PQresultStatus(res);
        // COMMAND_OK (no rows) and TUPLES_OK both count as success; any other status becomes an
        // Error.
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            Error error = ResultError(m_conn, res);
            PQclear(res);
            return error;
        }
        // Rows is sized by column count even when no rows are wanted. Cells are added row by row,
        // left to right, each copied with its length; a NULL cell arrives as an empty string.
        Rows rows(static_cast<std::size_t>(PQnfields(res)));
        if (wantRows) {
            int n = PQntuples(res);
            int columns = PQnfields(res);
            rows.Reserve(static_cast<std::size_t>(n));
            for (int r = 0; r < n; ++r) {
                for (int c = 0; c < columns; ++c) {
                    rows.Add(std::string(PQgetvalue(res, r, c),
                                         static_cast<std::size_t>(PQgetlength(res, r, c))));
                }
            }
        }
        // Cleared only after every cell was copied into rows.
        PQclear(res);
        return rows;
    }

    PGconn* m_conn;
    // Shared by every session of one storage, so their durable commits share flushes.
    std::shared_ptr<GroupFlush> m_flush;
    // Set by Begin for kWrite, cleared by Commit.
    bool m_bDurable = false;
    // Statement text to prepared name; prepared statements belong to the connection, so the cache
    // lives exactly as long as m_conn.
    std::unordered_map<std::string, std::string> m_statements;
};

// Any failure closes the connection and returns kStorage with the connection's message.
Result<std::unique_ptr<sql::Session>> OpenSession(const std::string& conninfo,
                                                  std::shared_ptr<GroupFlush> flush) {
    PGconn* conn = PQconnectdb(conninfo.c_str());
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        Error error = MakeError(ErrorCode::kStorage, ConnectionMessage(conn));
        PQfinish(conn);
        return error;
    }
    // UTF8 is set as the client encoding, so text is exchanged as UTF-8 whatever the server's
    // default is.
    if (PQsetClientEncoding(conn, "UTF8") != 0) {
        Error error = MakeError(ErrorCode::kStorage, ConnectionMessage(conn));
        PQfinish(conn);
        return error;
    }
    // Server notices below warning level are not sent to this session; the result and any failure
    // are ignored.
    PQclear(PQexec(conn, "SET client_min_messages TO warning"));
    return std::unique_ptr<sql::Session>(std::make_unique<PostgresSession>(conn, std::move(flush)));
}

sql::Dialect PostgresDialect() {
    sql::Dialect d;
    d.sGreatest = "GREATEST";
    // Several processes may start at once on one database.
    d.sSchemaLock = "SELECT pg_advisory_xact_lock(7391426001)";
    // The shared head and tail of the three child tables of a task. Each child row is keyed by its
    // task plus seq and must reference an existing task row; task_tags, for example, gets
    // account_id, task_id, repeat_no, seq, name, with the first four as its key.
    const std::string task =
        "account_id BIGINT NOT NULL, task_id TEXT NOT NULL, "
        "repeat_no TEXT NOT NULL, seq BIGINT NOT NULL, ";
    const std::string taskKey =
        "PRIMARY KEY (account_id, task_id, repeat_no, seq), FOREIGN KEY (account_id, task_id, "
        "repeat_no) REFERENCES tasks (account_id, id, repeat_no))";
    // UNIQUE sits on username_key and email_key rather than on the shown values; a duplicate there
    // yields the SQLSTATE that ResultError maps to kConflict. Each data table gets an (account_id,
    // stamp) index.
    d.vSchema = {
        "CREATE TABLE IF NOT EXISTS accounts ("
        " id BIGSERIAL PRIMARY KEY,"
        " username TEXT NOT NULL, username_key TEXT NOT NULL UNIQUE,"
        " email TEXT NOT NULL, email_key TEXT NOT NULL UNIQUE,"
        " password_hash TEXT NOT NULL, created BIGINT NOT NULL, stamp BIGINT NOT NULL,"
        " language TEXT NOT NULL, user_timezone TEXT NOT NULL, week_start TEXT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS login_failures ("
        " key TEXT PRIMARY KEY, window_start BIGINT NOT NULL, count BIGINT NOT NULL)",
        "CREATE INDEX IF NOT EXISTS login_failures_window ON login_failures (window_start)",
        "CREATE TABLE IF NOT EXISTS projects ("
        " account_id BIGINT NOT NULL REFERENCES accounts (id), name TEXT NOT NULL,"
        " completed BIGINT NOT NULL, created BIGINT NOT NULL, deleted BIGINT NOT NULL,"
        " position BIGINT NOT NULL, stamp BIGINT NOT NULL, PRIMARY KEY (account_id, name))",
        "CREATE INDEX IF NOT EXISTS projects_stamp ON projects (account_id, stamp)",
        "CREATE TABLE IF NOT EXISTS contexts ("
        " account_id BIGINT NOT NULL REFERENCES accounts (id), name TEXT NOT NULL,"
        " created BIGINT NOT NULL, deleted BIGINT NOT NULL, position BIGINT NOT NULL,"
        " stamp BIGINT NOT NULL, PRIMARY KEY (account_id, name))",
        "CREATE INDEX IF NOT EXISTS contexts_stamp ON contexts (account_id, stamp)",
        "CREATE TABLE IF NOT EXISTS tags ("
        " account_id BIGINT NOT NULL REFERENCES accounts (id), name TEXT NOT NULL,"
        " created BIGINT NOT NULL, deleted BIGINT NOT NULL, rank BIGINT NOT NULL,"
        " stamp BIGINT NOT NULL, PRIMARY KEY (account_id, name))",
        "CREATE INDEX IF NOT EXISTS tags_stamp ON tags (account_id, stamp)",
        "CREATE TABLE IF NOT EXISTS contacts ("
        " account_id BIGINT NOT NULL REFERENCES accounts (id), email TEXT NOT NULL,"
        " birthday TEXT NOT NULL, notes TEXT NOT NULL, name TEXT NOT NULL, phone TEXT NOT NULL,"
        " status TEXT NOT NULL, created BIGINT NOT NULL, deleted BIGINT NOT NULL,"
        " updated BIGINT NOT NULL, stamp BIGINT NOT NULL, PRIMARY KEY (account_id, email))",
        "CREATE INDEX IF NOT EXISTS contacts_stamp ON contacts (account_id, stamp)",
        "CREATE TABLE IF NOT EXISTS tasks ("
        " account_id BIGINT NOT NULL REFERENCES accounts (id),"
        " id TEXT NOT NULL, repeat_no TEXT NOT NULL, title TEXT NOT NULL, notes TEXT NOT NULL,"
        " context TEXT NOT NULL, project TEXT NOT NULL, attribute TEXT NOT NULL,"
        " forwarded_by TEXT NOT NULL, all_day BIGINT NOT NULL, priority BIGINT NOT NULL,"
        " start_at BIGINT NOT NULL, end_at BIGINT NOT NULL, completed BIGINT NOT NULL,"
        " trashed BIGINT NOT NULL, archived BIGINT NOT NULL, deleted BIGINT NOT NULL,"
        " created BIGINT NOT NULL, updated BIGINT NOT NULL, hidden BIGINT NOT NULL,"
        " repeat_cycle BIGINT NOT NULL, repeat_ends_on BIGINT NOT NULL,"
        " repeat_mode TEXT NOT NULL, repeat_date TEXT NOT NULL, repeat_day TEXT NOT NULL,"
        " repeat_month TEXT NOT NULL, repeat_week TEXT NOT NULL,"
        " assignment_autocomplete TEXT NOT NULL, assignment_attribute TEXT NOT NULL,"
        " stamp BIGINT NOT NULL, PRIMARY KEY (account_id, id, repeat_no))",
        "CREATE INDEX IF NOT EXISTS tasks_stamp ON tasks (account_id, stamp)",
        "CREATE TABLE IF NOT EXISTS task_revisions (account_id BIGINT NOT NULL, task_id TEXT NOT "
        "NULL, repeat_no TEXT NOT NULL, revision BIGINT NOT NULL, PRIMARY KEY (account_id, "
        "task_id, repeat_no), FOREIGN KEY (account_id, task_id, repeat_no) REFERENCES tasks "
        "(account_id, id, repeat_no))",
        "CREATE TABLE IF NOT EXISTS task_reminders (" + task +
            "mode TEXT NOT NULL, time BIGINT NOT NULL, view TEXT NOT NULL, sent BIGINT NOT NULL, " +
            taskKey,
        "CREATE TABLE IF NOT EXISTS task_tags (" + task + "name TEXT NOT NULL, " + taskKey,
        "CREATE TABLE IF NOT EXISTS task_assignments (" + task +
            "contact TEXT NOT NULL, status TEXT NOT NULL, " + taskKey,
        // One row that the shared flush of commits writes.
        "CREATE TABLE IF NOT EXISTS commit_flush (id INTEGER PRIMARY KEY, n BIGINT NOT NULL)",
    };
    return d;
}

}  // namespace

// Opening a probe session first makes a bad connection string or an unreachable server fail here
// rather than on the first request; the probe is closed when it goes out of scope.
Result<std::unique_ptr<Storage>> OpenPostgresStorage(const std::string& conninfo, int connections) {
    // One GroupFlush per storage, captured by the opener so every session it opens shares it.
    auto flush = std::make_shared<GroupFlush>();
    auto probe = OpenSession(conninfo, flush);
    if (!probe) return probe.error();
    return std::unique_ptr<Storage>(std::make_unique<sql::SqlStorage>(
        PostgresDialect(), [conninfo, flush] { return OpenSession(conninfo, flush); },
        connections));
}

}  // namespace wexo::server
