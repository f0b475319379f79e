/*
 * Gives the TaskStore its SQLite layer: choosing and opening the file, checking that the file
 * belongs to Wexo, creating and upgrading the schema, and running SQL under m_csConnection.
 * ExecScript, ExecSql and QueryRows turn CppSQLite3Exception into WxResult codes and keep the
 * message for LastError. ExecSql and QueryRows reuse compiled statements cached by their SQL text,
 * and OpenDatabaseFile drops that cache before it reopens the file. Transactions nest by depth:
 * the outer level is BEGIN IMMEDIATE and inner levels are savepoints. The Session globals read the
 * current g_pStore and fall back to defaults while none is set.
 */
#include <algorithm>
#include <cstdlib>
#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "base/encoding.h"
#include "base/locale.h"
#include "store/task_store.h"
#include "task_record_pool.h"

TaskStore* g_pStore = nullptr;
SessionStoreLock g_csStore;
const SessionUtf8Flag g_bUtf8Text;
const SessionLastSync g_tLastSync;

// Without a store, a static spare mutex is returned, so callers can always lock without a null
// check.
std::recursive_mutex& SessionStoreLock::Mutex() {
    static std::recursive_mutex spare;
    return g_pStore ? g_pStore->Mutex() : spare;
}

// Reads 1 when there is no store, so text counts as UTF-8 by default.
SessionUtf8Flag::operator int() const {
    return !g_pStore || g_pStore->Utf8Text() ? 1 : 0;
}

SessionLastSync::operator std::int64_t() const {
    return g_pStore ? g_pStore->LastSync() : 0;
}

namespace fs = std::filesystem;

namespace {

// Each statement uses IF NOT EXISTS, so running the list against an existing file only adds the
// tables it lacks.
constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS tasksync ('id' INTEGER, 'synctime' INTEGER);",
    "CREATE TABLE IF NOT EXISTS [task] ( [id] CHAR(24) NOT NULL, [title] NVARCHAR(200) NOT NULL, "
    "[notes] NVARCHAR(2048), [start_at] INTEGER, [end_at] INTEGER, [all_day] BOOL, [context] "
    "NVARCHAR(30), [project] NVARCHAR(30), [priority] TINYINT, [attribute] VARCHAR(16), "
    "[completed] "
    "INTEGER, [trashed] INTEGER, [archived] INTEGER, [deleted] INTEGER, [created] INTEGER, "
    "[updated] "
    "INTEGER, [forworded_by] VARCHAR(60), [repeat_no] CHAR(8), [hidden] INTEGER, [status_log] "
    "VARCHAR(16), [assignment_autocomplete] VARCHAR(16), [assignment_attribute] VARCHAR(16), "
    "[cycle] "
    "TINYINT, [mode] VARCHAR(16), [ends_on] INTEGER, [month] VARCHAR(60), [day] VARCHAR(30), "
    "[week] "
    "VARCHAR(30), [date] VARCHAR(30))",
    "CREATE TABLE IF NOT EXISTS [assign_item] ( [contact] VARCHAR(255), [taskid] VARCHAR(24), "
    "[repeat_no] CHAR(8), [status] VARCHAR(16))",
    "CREATE TABLE IF NOT EXISTS reminder( [taskid] VARCHAR(24), [repeat_no] VARCHAR(16), [mode] "
    "VARCHAR(16), [time] INTEGER, [send] BOOL)",
    "CREATE TABLE IF NOT EXISTS [tag] ( [name] VARCHAR(30) PRIMARY KEY NOT NULL UNIQUE, [rank] "
    "INTEGER, [created] INTEGER, [deleted] INTEGER, [status_log] VARCHAR(16));",
    "CREATE TABLE IF NOT EXISTS [task_tag] ( [tag] VARCHAR(30) NOT NULL, [taskid] VARCHAR(24) NOT "
    "NULL, [repeat_no] CHAR(8) )",
    "CREATE TABLE IF NOT EXISTS [context] ( [name] VARCHAR(30) PRIMARY KEY NOT NULL UNIQUE, "
    "[created] "
    "INTEGER, [deleted] INTEGER, [position] INT NOT NULL DEFAULT 0, [status_log] VARCHAR(16))",
    "CREATE TABLE IF NOT EXISTS [project] ( [name] VARCHAR(30) PRIMARY KEY NOT NULL UNIQUE, "
    "[completed] INTEGER, [created] INTEGER, [deleted] INTEGER, [position] INT NOT NULL DEFAULT 0, "
    "[status_log] VARCHAR(16) )",
    "CREATE TABLE IF NOT EXISTS [contact] ( [email] VARCHAR(60) PRIMARY KEY NOT NULL UNIQUE, "
    "[birthday] VARCHAR(10), [notes] NVARCHAR(255), [name] NVARCHAR(30), [phone] NVARCHAR(30), "
    "[status] VARCHAR(16), [deleted] INTEGER, [created] INTEGER, [updated] INTEGER, [status_log] "
    "VARCHAR(16) )",
    "CREATE TABLE IF NOT EXISTS [settings] ( [id] INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL "
    "UNIQUE, "
    "[key] VARCHAR(255) NOT NULL, [value] VARCHAR(255) );",
    "CREATE TABLE IF NOT EXISTS [agent_exception] ( [id] INTEGER PRIMARY KEY AUTOINCREMENT NOT "
    "NULL "
    "UNIQUE, [userid] VARCHAR(20), [resid] VARCHAR(20), [restype] VARCHAR, [agent] VARCHAR(16), "
    "[agent_sys] VARCHAR(20), [agent_lang] VARCHAR(16), [agent_type] VARCHAR(20), [version] "
    "VARCHAR(20), [exception] VARCHAR(256), [notes] VARCHAR(256) );",
    "CREATE TABLE IF NOT EXISTS [user_info] ( [id] VARCHAR(30) PRIMARY KEY NOT NULL UNIQUE, "
    "[account] "
    "VARCHAR(32) NOT NULL UNIQUE, [username] VARCHAR(255) NOT NULL UNIQUE, [gender] INT, "
    "[language] "
    "VARCHAR(10), [user_timezone] VARCHAR(32), [week_start] VARCHAR(10), [birthday_year] "
    "VARCHAR(10), [birthday_month] VARCHAR(10), [birthday_day] VARCHAR(10) );",
};

// The tables of every version; a file with others is another program's.
constexpr const char* kTableNames[] = {"tasksync", "task",     "assign_item",     "reminder",
                                       "tag",      "task_tag", "context",         "project",
                                       "contact",  "settings", "agent_exception", "user_info"};

// "Wexo" in the database header, so that another program's file is told
// from ours even when it holds tables with our names.
constexpr int kWexoApplicationId = 0x5765786f;

constexpr const char* kUpgradeReminderView =
    "ALTER TABLE [reminder] ADD COLUMN [view] VARCHAR(20);";

// Lookups by occurrence key. Plain indexes: older versions ignore them.
constexpr const char* kIndexes =
    "CREATE INDEX IF NOT EXISTS [task_id_repeat_no] ON [task] ([id], [repeat_no]);"
    "CREATE INDEX IF NOT EXISTS [task_tag_task] ON [task_tag] ([taskid], [repeat_no]);"
    "CREATE INDEX IF NOT EXISTS [reminder_task] ON [reminder] ([taskid], [repeat_no]);"
    "CREATE INDEX IF NOT EXISTS [assign_item_task] ON [assign_item] ([taskid], [repeat_no]);";

// Also drops task_base, which kSchema does not create; ResetStore clears m_bBaseTable along with
// it.
constexpr const char* kWipe =
    "DROP TABLE IF EXISTS tasksync; DROP TABLE IF EXISTS task; DROP TABLE IF EXISTS assign_item; "
    "DROP TABLE IF EXISTS reminder; DROP TABLE IF EXISTS task_tag; DROP TABLE IF EXISTS tag; DROP "
    "TABLE IF EXISTS context; DROP TABLE IF EXISTS project; DROP TABLE IF EXISTS contact; DROP "
    "TABLE "
    "IF EXISTS settings; DROP TABLE IF EXISTS agent_exception; DROP TABLE IF EXISTS user_info; "
    "DROP TABLE IF EXISTS task_base;";

// The count must match the statement's exactly, and values are bound in order from index 1, so {t}
// in "update tasksync set synctime=? where id=1;" binds t at 1. Any alternative other than an
// integer or text binds NULL.
void BindAll(CppSQLite3Statement& statement, std::initializer_list<SqlValue> params) {
    if (static_cast<int>(params.size()) != statement.ParameterCount())
        throw CppSQLite3Exception(CppSQLite3Exception::kLayerError, "Wrong number of parameters");
    int index = 1;
    for (const SqlValue& value : params) {
        if (const auto* n = std::get_if<std::int64_t>(&value))
            statement.Bind(index, *n);
        else if (const auto* s = std::get_if<std::string_view>(&value))
            statement.Bind(index, *s);
        else
            statement.BindNull(index);
        ++index;
    }
}

// Hands every row to fn as a name -> text map without its NULL columns. The
// map is reused from row to row, so its nodes and strings are allocated once.
void EachRow(CppSQLite3Query& query, const std::function<void(const SProperty&)>& fn) {
    SProperty row;
    while (!query.AtEnd()) {
        for (int i = 0; i < query.ColumnCount(); ++i) {
            const char* name = query.ColumnName(i);
            if (!name) continue;
            const char* text = query.ColumnText(i);
            auto it = row.find(std::string_view(name));
            // Because the map is reused, a column that is NULL here but held a value in the
            // previous row has to be removed.
            if (!text) {
                if (it != row.end()) row.erase(it);
            } else if (it == row.end()) {
                row.emplace(name, text);
            } else {
                it->second.assign(text);
            }
        }
        fn(row);
        // StepRow throws on an error and Finish below is then skipped; the query's destructor
        // finishes it instead.
        query.StepRow();
    }
    query.Finish();
}

void ReadRows(CppSQLite3Query& query, std::vector<SProperty>& rows) {
    EachRow(query, [&rows](const SProperty& row) { rows.push_back(row); });
}

}  // namespace

// Only doubles single quotes and adds no surrounding ones, so it's becomes it''s, ready to be
// placed inside '...' in SQL text.
std::string QuoteSql(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    for (char c : text) {
        quoted += c;
        if (c == '\'') quoted += '\'';
    }
    return quoted;
}

// The legacy code page is chosen once, from the user's locale, and is used only for a file in the
// legacy encoding.
TaskStore::TaskStore(std::string dataDir)
    : m_sDataDir(std::move(dataDir)),
      m_sLegacyCodePage(wexo::LegacyCodePageForLocale(wexo::UserLocaleName())),
      m_pool(std::make_unique<TaskRecordPool>()) {}

// Cached statements are finalized before the connection closes.
TaskStore::~TaskStore() {
    FreeCollections();
    FinalizeStatements();
    m_db.Close();
}

void TaskStore::SetLastError(const CppSQLite3Exception& e) {
    m_sLastError = e.Message();
}

std::string TaskStore::LastError() const {
    std::lock_guard lock(m_csConnection);
    return m_sLastError;
}

WxResult TaskStore::ExecScript(const std::string& sql) {
    std::lock_guard lock(m_csConnection);
    try {
        m_db.ExecStatements(sql);
        return WX_OK;
    } catch (const CppSQLite3Exception& e) {
        SetLastError(e);
        return WX_E_SQL_EXEC;
    }
}

// make is called once, on the first row, and only when there is a row, so it can look up columns
// before the handler it returns reads each row in turn.
WxResult TaskStore::QueryRecords(const char* sql,
                                 const std::function<RowHandler(const CppSQLite3Query&)>& make) {
    std::lock_guard lock(m_csConnection);
    try {
        CppSQLite3Query query = m_db.RunQuery(sql);
        if (!query.AtEnd()) {
            const RowHandler read = make(query);
            while (!query.AtEnd()) {
                read(query);
                query.StepRow();
            }
        }
        query.Finish();
        return WX_OK;
    } catch (const CppSQLite3Exception& e) {
        SetLastError(e);
        return WX_E_SQL_QUERY;
    }
}

// The caller must hold m_csConnection. Each distinct SQL text is compiled once and kept until
// FinalizeStatements, so the cache grows by one entry for every new text.
CppSQLite3Statement& TaskStore::CachedStatement(std::string_view sql) {
    auto it = m_statements.find(std::string(sql));
    if (it == m_statements.end()) {
        auto statement = std::make_unique<CppSQLite3Statement>(m_db.Handle(), sql);
        it = m_statements.emplace(std::string(sql), std::move(statement)).first;
    }
    return *it->second;
}

void TaskStore::FinalizeStatements() {
    std::lock_guard lock(m_csConnection);
    m_statements.clear();
}

// A bind failure resets the statement, so its stale values do not reach the next use; ExecDML
// resets it itself on success and on failure. changes may be null.
WxResult TaskStore::ExecSql(std::string_view sql, std::initializer_list<SqlValue> params,
                            int* changes) {
    std::lock_guard lock(m_csConnection);
    try {
        CppSQLite3Statement& statement = CachedStatement(sql);
        try {
            BindAll(statement, params);
        } catch (...) {
            statement.Reset();
            throw;
        }
        int n = statement.ExecDML();
        if (changes) *changes = n;
        return WX_OK;
    } catch (const CppSQLite3Exception& e) {
        SetLastError(e);
        return WX_E_SQL_EXEC;
    }
}

// Rows are appended to the vector, not put in its place. The query borrows the cached statement,
// so the statement is reset here after reading on both paths.
WxResult TaskStore::QueryRows(std::string_view sql, std::initializer_list<SqlValue> params,
                              std::vector<SProperty>& rows) {
    std::lock_guard lock(m_csConnection);
    try {
        CppSQLite3Statement& statement = CachedStatement(sql);
        try {
            BindAll(statement, params);
            CppSQLite3Query query = statement.Query();
            ReadRows(query, rows);
        } catch (...) {
            statement.Reset();
            throw;
        }
        statement.Reset();
        return WX_OK;
    } catch (const CppSQLite3Exception& e) {
        SetLastError(e);
        return WX_E_SQL_QUERY;
    }
}

// ExecScript takes m_csConnection again on the same thread. Two Begins run BEGIN IMMEDIATE and
// then SAVEPOINT sp1, leaving depth 2; two Commits then run RELEASE sp1 and COMMIT.
WxResult TaskStore::BeginTransaction() {
    std::lock_guard lock(m_csConnection);
    const int depth = m_nTransactionDepth;
    WxResult r = depth == 0 ? ExecScript(std::string("BEGIN IMMEDIATE;"))
                            : ExecScript("SAVEPOINT sp" + std::to_string(depth) + ";");
    if (r == WX_OK) ++m_nTransactionDepth;
    return r;
}

// A failed commit rolls that level back, so the depth still drops by one and the caller must not
// roll back again.
WxResult TaskStore::CommitTransaction() {
    std::lock_guard lock(m_csConnection);
    const int depth = m_nTransactionDepth - 1;
    WxResult r = depth == 0 ? ExecScript(std::string("COMMIT;"))
                            : ExecScript("RELEASE sp" + std::to_string(depth) + ";");
    if (r == WX_OK) {
        --m_nTransactionDepth;
    } else {
        RollbackTransaction();
    }
    return r;
}

// Does nothing when no transaction is open; the depth drops even if the rollback SQL fails.
void TaskStore::RollbackTransaction() {
    std::lock_guard lock(m_csConnection);
    const int depth = m_nTransactionDepth - 1;
    if (depth < 0) return;
    const std::string saved = m_sLastError;
    if (depth == 0) {
        ExecScript(std::string("ROLLBACK;"));
        m_bBaseTable = false;  // its creation may have been rolled back
    } else {
        const std::string sp = "sp" + std::to_string(depth);
        // ROLLBACK TO leaves the savepoint open, so RELEASE is needed to remove it.
        ExecScript("ROLLBACK TO " + sp + "; RELEASE " + sp + ";");
    }
    m_sLastError = saved;  // keep the message of the failure that led here
    --m_nTransactionDepth;
}

std::string TaskStore::DatabasePath() const {
    return (fs::path(m_sDataDir) / m_sFileName).string();
}

// With no data directory nothing is done and WX_OK is returned. A folder error returns its
// std::error_code value as the result. With open false the call only probes: WX_S_DB_FOUND when
// the file exists, otherwise WX_OK.
WxResult TaskStore::OpenDatabaseFile(bool open) {
    WxResult status = WX_OK;
    if (m_sDataDir.empty()) return status;
    const fs::path dir(m_sDataDir);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        fs::create_directories(dir, ec);
        if (ec) return static_cast<WxResult>(ec.value());
    }
    const fs::path file = dir / m_sFileName;
    if (fs::exists(file, ec)) status = WX_S_DB_FOUND;
    if (!open) return status;

    std::lock_guard lock(m_csConnection);
    // The statement cache, the depth and the base-table flag belong to the old connection, so they
    // are cleared before it closes.
    FinalizeStatements();
    m_nTransactionDepth = 0;
    m_bBaseTable = false;
    m_db.Close();
    try {
        // Every use of the connection holds m_csConnection.
        m_db.Open(file.string(), false);
    } catch (const CppSQLite3Exception& e) {
        SetLastError(e);
        status = WX_E_DB_OPEN;
    }
    return status;
}

// Reads the first column of the first row; a failed query counts as having no id.
bool TaskStore::HasOwnApplicationId() {
    std::vector<SProperty> rows;
    return QueryRows("PRAGMA application_id;", {}, rows) == WX_OK && !rows.empty() &&
           std::atoi(rows.front().begin()->second.c_str()) == kWexoApplicationId;
}

// A matching id means the file is ours. An id of 0 with only known tables, or no tables at all,
// also counts, as does a file SQLite cannot read. Any other id, or an id of 0 alongside a table
// named foo, returns false and leaves a message in m_sLastError.
bool TaskStore::IsOwnFile() {
    std::lock_guard lock(m_csConnection);
    const std::string path = DatabasePath();
    std::vector<SProperty> rows;
    int applicationId = 0;
    try {
        CppSQLite3Query id = m_db.RunQuery("PRAGMA application_id;");
        if (!id.AtEnd() && id.ColumnText(0)) applicationId = std::atoi(id.ColumnText(0));
        id.Finish();
        // The underscore is a LIKE wildcard, so it is escaped to skip only names that begin with
        // "sqlite_".
        CppSQLite3Query tables = m_db.RunQuery(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
            "ESCAPE '\\';");
        ReadRows(tables, rows);
    } catch (const CppSQLite3Exception&) {
        // Not a database at all: nothing can be written into it, and the
        // schema step reports what SQLite says.
        return true;
    }
    if (applicationId == kWexoApplicationId) return true;
    std::string unknown;
    for (const SProperty& row : rows) {
        const std::string name = RowText(row, "name");
        if (std::find(std::begin(kTableNames), std::end(kTableNames), name) ==
            std::end(kTableNames))
            unknown += (unknown.empty() ? "" : ", ") + name;
    }
    // Files of older versions carry no id but only our tables.
    if (applicationId == 0 && unknown.empty()) return true;
    m_sLastError = path + " is not a Wexo database (" +
                   (applicationId != 0 ? "it belongs to another program"
                                       : "it holds tables Wexo does not know: " + unknown) +
                   "); it was left as it is";
    return false;
}

// A legacy file wins when it exists; it is opened with legacy-encoded text and its journal mode is
// left as it is. Only when it is absent is the current UTF-8 file used, and the result is then
// that file's probe: WX_S_DB_FOUND if it existed, WX_OK if it is new.
WxResult TaskStore::OpenDatabase() {
    m_sFileName = kLegacyDbFile;
    const WxResult probe = OpenDatabaseFile(false);
    if (probe == WX_S_DB_FOUND) {
        m_bUtf8Text = false;
        OpenDatabaseFile(true);
        if (m_db.IsOpen() && !IsOwnFile()) {
            m_db.Close();
            return WX_E_DB_FOREIGN;
        }
        return WX_S_DB_LEGACY;
    }
    m_bUtf8Text = true;
    m_sFileName = kCurrentDbFile;
    if (OpenDatabaseFile(true) != WX_E_DB_OPEN && m_db.IsOpen()) {
        if (!IsOwnFile()) {
            m_db.Close();
            return WX_E_DB_FOREIGN;
        }
        // Measured on this store: a change commits in ~0.1-0.3 ms with a
        // write-ahead log against ~10-20 ms with the rollback journal, and a
        // killed process still loses no committed change. The legacy file is
        // left in the mode older versions wrote.
        ExecQuietly("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
    }
    return probe;
}

// Failures are not reported, and the previous message stays in m_sLastError.
void TaskStore::ExecQuietly(const std::string& sql) {
    std::lock_guard lock(m_csConnection);
    const std::string lastError = m_sLastError;
    ExecScript(sql);
    m_sLastError = lastError;
}

// With synchronous OFF, SQLite no longer waits for writes to reach the disk, so commits are faster
// but a power loss can lose them.
void TaskStore::RelaxDurability() {
    ExecQuietly("PRAGMA synchronous=OFF;");
}

namespace {

// Once the log holds this many pages, a commit folds it into the file and
// empties it. An emptied log is what the next run finds: SQLite reads a log
// back at every start (its index does not outlive the last connection), and
// without emptying would fold the same pages in again at every commit.
constexpr int kLogPagesKept = 100;

// In WAL mode SQLite calls this after each commit with the log's page count: 99 pages does
// nothing, while 100 folds the log into the file and truncates it. The checkpoint's own result is
// ignored.
int FoldLargeLog(void*, sqlite3* db, const char* schema, int pages) {
    if (pages >= kLogPagesKept)
        sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    return SQLITE_OK;
}

}  // namespace

// Applies only to the current UTF-8 file, the one switched to WAL in OpenDatabase. Checkpointing
// at close is turned off, so the hook's threshold alone decides when the log is folded.
void TaskStore::FlushEachCommit() {
    std::lock_guard lock(m_csConnection);
    if (!m_db.IsOpen() || !m_bUtf8Text) return;
    ExecQuietly("PRAGMA synchronous=FULL;");
    sqlite3_wal_hook(m_db.Handle(), &FoldLargeLog, nullptr);
    sqlite3_db_config(m_db.Handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

// Stops at the first table statement that fails and returns its status; the undo journal is
// attached whatever that status is.
WxResult TaskStore::CreateSchema() {
    WxResult status = WX_OK;
    for (const char* statement : kSchema) {
        status = ExecScript(std::string(statement));
        if (status != WX_OK) break;
    }
    // Files older than the reminder's view column get it here; on newer ones
    // the statement fails, which is expected and not worth a last-error text.
    ExecQuietly(kUpgradeReminderView);
    if (status == WX_OK) ExecQuietly(kIndexes);
    // Marks the file as ours for the check above; older versions ignore it.
    // The legacy file stays as older versions wrote it.
    if (status == WX_OK && m_bUtf8Text && !HasOwnApplicationId())
        ExecQuietly("PRAGMA application_id = " + std::to_string(kWexoApplicationId) + ";");
    AttachUndoJournal();
    return status;
}

// Takes m_csStore, while each ExecScript takes m_csConnection itself. Failures of the drops and
// creates are not checked; afterwards the in-memory collections are freed and a sync time of 0 is
// written.
void TaskStore::ResetStore() {
    std::lock_guard lock(m_csStore);
    ExecScript(std::string(kWipe));
    m_bBaseTable = false;
    for (const char* statement : kSchema) ExecScript(std::string(statement));
    ExecQuietly(kUpgradeReminderView);
    ExecQuietly(kIndexes);
    // The undo journal lives in the attached undo schema, which the drops do not touch, so it is
    // emptied separately.
    ExecQuietly("DELETE FROM undo.undo_journal;");
    FreeCollections();
    m_tLastSync = 0;
    WriteSyncTime(0);
}

// tasksync keeps a single row with id 1: the first write inserts it and later writes update it.
// m_tLastSync changes only when the write succeeds.
WxResult TaskStore::WriteSyncTime(std::int64_t t) {
    std::vector<SProperty> rows;
    WxResult status = QueryRows("select * from tasksync;", {}, rows);
    if (status != WX_OK) return status;
    if (rows.empty()) {
        status = ExecSql("insert into tasksync values(1, ?);", {t});
    } else {
        status = ExecSql("update tasksync set synctime=? where id=1;", {t});
    }
    if (status == WX_OK) m_tLastSync = t;
    return status;
}

// An empty table leaves m_tLastSync as it was.
WxResult TaskStore::ReadSyncTime() {
    std::vector<SProperty> rows;
    WxResult status = QueryRows("select * from tasksync;", {}, rows);
    if (status == WX_OK && !rows.empty()) m_tLastSync = RowInt64(rows.front(), "synctime");
    return status;
}

// Null means the stored text is already UTF-8.
const char* TaskStore::StoredTextCodePage() const {
    return m_bUtf8Text ? nullptr : m_sLegacyCodePage.c_str();
}

// UTF-8 text is returned unchanged; legacy text is converted from the locale's code page.
std::string TaskStore::DecodeStoredText(const std::string& text) const {
    const char* codePage = StoredTextCodePage();
    return codePage ? wexo::LegacyToUtf8(text, codePage) : text;
}
