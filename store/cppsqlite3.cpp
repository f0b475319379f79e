/*
 * Wraps the SQLite C API in three classes that throw CppSQLite3Exception instead of returning
 * result codes. CppSQLite3DB owns the connection and hands out either a one-shot CppSQLite3Query
 * that owns its compiled statement (RunQuery) or a reusable CppSQLite3Statement (Prepare). A
 * statement's Query() yields a query that borrows the statement, so finishing that query only
 * resets the statement for reuse, while a query from RunQuery finalizes its own. Every query has
 * taken its first step when it is created, so AtEnd is valid at once and StepRow moves to the next
 * row.
 */
#include "store/cppsqlite3.h"

#include <sqlite3.h>

#include <utility>

namespace {

constexpr const char* kNotOpen = "Database not open";
constexpr const char* kNoStatement = "Null Virtual Machine pointer";
constexpr const char* kBadField = "Invalid field index requested";

// Errors raised by this layer carry kLayerError rather than an SQLite code, and CodeName reports
// that code as CPPSQLITE_ERROR.
[[noreturn]] void ThrowLayerError(const char* detail) {
    throw CppSQLite3Exception(CppSQLite3Exception::kLayerError, detail);
}

}  // namespace

// Builds "NAME[code]: detail"; for SQLITE_BUSY (5) the message starts "SQLITE_BUSY[5]: ". A null
// detail leaves the message ending after the colon and space.
CppSQLite3Exception::CppSQLite3Exception(int code, const char* detail) : m_nCode(code) {
    m_szMessage = CodeName(code);
    m_szMessage += '[';
    m_szMessage += std::to_string(code);
    m_szMessage += "]: ";
    if (detail) m_szMessage += detail;
}

// Only primary result codes and kLayerError have names here; any other value, such as an extended
// result code, gives UNKNOWN_ERROR.
const char* CppSQLite3Exception::CodeName(int code) {
    switch (code) {
        case SQLITE_OK:
            return "SQLITE_OK";
        case SQLITE_ERROR:
            return "SQLITE_ERROR";
        case SQLITE_INTERNAL:
            return "SQLITE_INTERNAL";
        case SQLITE_PERM:
            return "SQLITE_PERM";
        case SQLITE_ABORT:
            return "SQLITE_ABORT";
        case SQLITE_BUSY:
            return "SQLITE_BUSY";
        case SQLITE_LOCKED:
            return "SQLITE_LOCKED";
        case SQLITE_NOMEM:
            return "SQLITE_NOMEM";
        case SQLITE_READONLY:
            return "SQLITE_READONLY";
        case SQLITE_INTERRUPT:
            return "SQLITE_INTERRUPT";
        case SQLITE_IOERR:
            return "SQLITE_IOERR";
        case SQLITE_CORRUPT:
            return "SQLITE_CORRUPT";
        case SQLITE_NOTFOUND:
            return "SQLITE_NOTFOUND";
        case SQLITE_FULL:
            return "SQLITE_FULL";
        case SQLITE_CANTOPEN:
            return "SQLITE_CANTOPEN";
        case SQLITE_PROTOCOL:
            return "SQLITE_PROTOCOL";
        case SQLITE_EMPTY:
            return "SQLITE_EMPTY";
        case SQLITE_SCHEMA:
            return "SQLITE_SCHEMA";
        case SQLITE_TOOBIG:
            return "SQLITE_TOOBIG";
        case SQLITE_CONSTRAINT:
            return "SQLITE_CONSTRAINT";
        case SQLITE_MISMATCH:
            return "SQLITE_MISMATCH";
        case SQLITE_MISUSE:
            return "SQLITE_MISUSE";
        case SQLITE_NOLFS:
            return "SQLITE_NOLFS";
        case SQLITE_AUTH:
            return "SQLITE_AUTH";
        case SQLITE_FORMAT:
            return "SQLITE_FORMAT";
        case SQLITE_RANGE:
            return "SQLITE_RANGE";
        case SQLITE_ROW:
            return "SQLITE_ROW";
        case SQLITE_DONE:
            return "SQLITE_DONE";
        case kLayerError:
            return "CPPSQLITE_ERROR";
        default:
            return "UNKNOWN_ERROR";
    }
}

// The column count is read once, here; with no statement it is 0, so CheckColumn rejects every
// index.
CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* statement, bool atEnd,
                                 bool ownsStatement)
    : m_hDatabase(db),
      m_hStatement(statement),
      m_bAtEnd(atEnd),
      m_nColumns(statement ? sqlite3_column_count(statement) : 0),
      m_bOwnsStatement(ownsStatement) {}

// The source is left with no statement, at its end and not owning anything, so its destructor's
// Finish returns at once.
CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
    : m_hDatabase(other.m_hDatabase),
      m_hStatement(std::exchange(other.m_hStatement, nullptr)),
      m_bAtEnd(std::exchange(other.m_bAtEnd, true)),
      m_nColumns(std::exchange(other.m_nColumns, 0)),
      m_bOwnsStatement(std::exchange(other.m_bOwnsStatement, false)) {}

// The old statement is finished before the new one is taken; Finish's exception is dropped because
// this operator is noexcept.
CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) noexcept {
    if (this != &other) {
        try {
            Finish();
        } catch (const CppSQLite3Exception&) {
        }
        m_hDatabase = other.m_hDatabase;
        m_hStatement = std::exchange(other.m_hStatement, nullptr);
        m_bAtEnd = std::exchange(other.m_bAtEnd, true);
        m_nColumns = std::exchange(other.m_nColumns, 0);
        m_bOwnsStatement = std::exchange(other.m_bOwnsStatement, false);
    }
    return *this;
}

// Errors from finalize or reset are dropped because a destructor must not throw.
CppSQLite3Query::~CppSQLite3Query() {
    try {
        Finish();
    } catch (const CppSQLite3Exception&) {
    }
}

void CppSQLite3Query::CheckStatement() const {
    if (!m_hStatement) ThrowLayerError(kNoStatement);
}

// Valid indexes run from 0 to the count minus 1; with 3 columns, both 3 and -1 throw.
void CppSQLite3Query::CheckColumn(int column) const {
    CheckStatement();
    if (column < 0 || column > m_nColumns - 1) ThrowLayerError(kBadField);
}

// On a step error the statement is finalized if owned or reset if borrowed, and the handle is
// cleared before the throw, so the query can no longer be read and a later Finish does nothing.
void CppSQLite3Query::StepRow() {
    CheckStatement();
    int rc = sqlite3_step(m_hStatement);
    if (rc == SQLITE_DONE) {
        m_bAtEnd = true;
    } else if (rc == SQLITE_ROW) {
        m_bAtEnd = false;
    } else {
        // The exception is built before finalize or reset, so it keeps the message of the failed
        // step.
        const char* message = sqlite3_errmsg(m_hDatabase);
        CppSQLite3Exception error(rc, message);
        if (m_bOwnsStatement)
            sqlite3_finalize(m_hStatement);
        else
            sqlite3_reset(m_hStatement);
        m_hStatement = nullptr;
        throw error;
    }
}

const char* CppSQLite3Query::ColumnName(int column) const {
    CheckColumn(column);
    return sqlite3_column_name(m_hStatement, column);
}

// The text belongs to SQLite and stays valid only until the query steps, resets or finishes; a
// NULL column gives a null pointer.
const char* CppSQLite3Query::ColumnText(int column) const {
    CheckColumn(column);
    return reinterpret_cast<const char*>(sqlite3_column_text(m_hStatement, column));
}

// Returns the first column whose name matches exactly, or -1 when none does; columns without a
// name are skipped.
int CppSQLite3Query::FindColumn(std::string_view name) const {
    CheckStatement();
    for (int i = 0; i < m_nColumns; ++i) {
        const char* columnName = sqlite3_column_name(m_hStatement, i);
        if (columnName && name == columnName) return i;
    }
    return -1;
}

int CppSQLite3Query::ColumnType(int column) const {
    CheckColumn(column);
    return sqlite3_column_type(m_hStatement, column);
}

std::int64_t CppSQLite3Query::ColumnInt64(int column) const {
    CheckColumn(column);
    return sqlite3_column_int64(m_hStatement, column);
}

// Integers come back in number and NULL in neither output; every other type, floats and blobs
// included, is read as text. Both outputs are cleared first, so the unused one is always 0 or
// null.
int CppSQLite3Query::ColumnValue(int column, std::int64_t& number, const char*& text) const {
    CheckColumn(column);
    sqlite3_value* value = sqlite3_column_value(m_hStatement, column);
    const int type = sqlite3_value_type(value);
    number = 0;
    text = nullptr;
    if (type == SQLITE_INTEGER)
        number = sqlite3_value_int64(value);
    else if (type != SQLITE_NULL)
        text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return type;
}

// The handle is cleared before SQLite is called, so the query counts as finished even when this
// throws. An owned statement is finalized; a borrowed one is only reset, so its owner can run it
// again.
void CppSQLite3Query::Finish() {
    if (!m_hStatement) return;
    sqlite3_stmt* statement = std::exchange(m_hStatement, nullptr);
    m_bAtEnd = true;
    m_nColumns = 0;
    int rc = m_bOwnsStatement ? sqlite3_finalize(statement) : sqlite3_reset(statement);
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, sqlite3_errmsg(m_hDatabase));
}

// The length is passed, so the view needs no terminator. Only the first SQL statement in the text
// is compiled and the rest is ignored; text with no statement in it, such as an empty one, leaves
// the handle null and throws.
CppSQLite3Statement::CppSQLite3Statement(sqlite3* db, std::string_view sql) : m_hDatabase(db) {
    if (!db) ThrowLayerError(kNotOpen);
    int rc =
        sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_hStatement, nullptr);
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, sqlite3_errmsg(db));
    if (!m_hStatement) ThrowLayerError(kNoStatement);  // empty text
}

CppSQLite3Statement::~CppSQLite3Statement() {
    sqlite3_finalize(m_hStatement);
}

void CppSQLite3Statement::Check(int rc) {
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, sqlite3_errmsg(m_hDatabase));
}

void CppSQLite3Statement::Bind(int index, std::int64_t value) {
    Check(sqlite3_bind_int64(m_hStatement, index, value));
}

// SQLITE_TRANSIENT makes SQLite copy the text, so the view need not outlive this call.
void CppSQLite3Statement::Bind(int index, std::string_view text) {
    // A null data pointer would bind NULL; an empty text is ''.
    Check(sqlite3_bind_text(m_hStatement, index, text.data() ? text.data() : "",
                            static_cast<int>(text.size()), SQLITE_TRANSIENT));
}

void CppSQLite3Statement::BindNull(int index) {
    Check(sqlite3_bind_null(m_hStatement, index));
}

int CppSQLite3Statement::ParameterCount() const {
    return sqlite3_bind_parameter_count(m_hStatement);
}

// Steps until done, discarding any rows, and returns the rows changed by the last INSERT, UPDATE
// or DELETE. On both paths the statement is reset and its bindings are cleared, so it can be run
// again at once.
int CppSQLite3Statement::ExecDML() {
    int rc = sqlite3_step(m_hStatement);
    while (rc == SQLITE_ROW) rc = sqlite3_step(m_hStatement);
    if (rc != SQLITE_DONE) {
        CppSQLite3Exception error(rc, sqlite3_errmsg(m_hDatabase));
        Reset();
        throw error;
    }
    int changes = sqlite3_changes(m_hDatabase);
    Reset();
    return changes;
}

// The returned query borrows this statement and has already taken its first step; on an error the
// statement is reset before the throw.
CppSQLite3Query CppSQLite3Statement::Query() {
    int rc = sqlite3_step(m_hStatement);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW)
        return CppSQLite3Query(m_hDatabase, m_hStatement, rc == SQLITE_DONE, false);
    CppSQLite3Exception error(rc, sqlite3_errmsg(m_hDatabase));
    Reset();
    throw error;
}

// sqlite3_reset keeps bound values, so they are cleared as well; any parameter not bound before
// the next run reads as NULL.
void CppSQLite3Statement::Reset() {
    sqlite3_reset(m_hStatement);
    sqlite3_clear_bindings(m_hStatement);
}

CppSQLite3DB::~CppSQLite3DB() {
    Close();
}

// Any open connection is closed first. serialized selects SQLite's full-mutex mode; otherwise only
// one thread at a time may use the connection.
void CppSQLite3DB::Open(const std::string& path, bool serialized) {
    Close();
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                 (serialized ? SQLITE_OPEN_FULLMUTEX : SQLITE_OPEN_NOMUTEX),
                             nullptr);
    // sqlite3_open_v2 can return a handle even when it fails; that handle's message is used when
    // there is one, and the handle is closed before the throw.
    if (rc != SQLITE_OK) {
        CppSQLite3Exception error(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        throw error;
    }
    m_hDatabase = db;
    // With a busy timeout set, a locked database is retried for that many milliseconds before
    // SQLITE_BUSY is reported.
    sqlite3_busy_timeout(m_hDatabase, m_nBusyTimeoutMs);
}

void CppSQLite3DB::Close() {
    if (m_hDatabase) {
        // sqlite3_close_v2 waits to close until every statement is finalized, so it does not fail
        // while statements are still open.
        sqlite3_close_v2(m_hDatabase);
        m_hDatabase = nullptr;
    }
}

void CppSQLite3DB::CheckOpen() const {
    if (!m_hDatabase) ThrowLayerError(kNotOpen);
}

// Runs each statement in the text in turn and returns the changes made by the last completed
// INSERT, UPDATE or DELETE. SQLite's error text is copied into the exception before it is freed.
int CppSQLite3DB::ExecStatements(const std::string& sql) {
    CheckOpen();
    char* error = nullptr;
    int rc = sqlite3_exec(m_hDatabase, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        CppSQLite3Exception e(rc, error);
        sqlite3_free(error);
        throw e;
    }
    return sqlite3_changes(m_hDatabase);
}

// Steps once, so the returned owning query knows AtEnd at once; text with no statement yields a
// query that has already ended. On a step error the statement is finalized before the throw.
CppSQLite3Query CppSQLite3DB::RunQuery(const std::string& sql) {
    CheckOpen();
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(m_hDatabase, sql.c_str(), static_cast<int>(sql.size()), &statement,
                                nullptr);
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, nullptr);
    if (!statement) return CppSQLite3Query(m_hDatabase, nullptr, true, true);  // empty text
    rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW)
        return CppSQLite3Query(m_hDatabase, statement, rc == SQLITE_DONE, true);
    CppSQLite3Exception error(rc, sqlite3_errmsg(m_hDatabase));
    sqlite3_finalize(statement);
    throw error;
}

CppSQLite3Statement CppSQLite3DB::Prepare(std::string_view sql) {
    CheckOpen();
    return CppSQLite3Statement(m_hDatabase, sql);
}
