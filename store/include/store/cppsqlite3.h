#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// A thin object layer over the SQLite C interface. Errors are thrown as
// CppSQLite3Exception; the store functions above it turn them into codes.

class CppSQLite3Exception {
public:
    static constexpr int kLayerError = 1000;

    // detail may be null (counts as empty).
    CppSQLite3Exception(int code, const char* detail);

    int Code() const { return m_nCode; }
    const std::string& Message() const { return m_szMessage; }

    // "SQLITE_ERROR" for 1, "CPPSQLITE_ERROR" for 1000, "UNKNOWN_ERROR" for
    // codes without a name.
    static const char* CodeName(int code);

private:
    int m_nCode;
    std::string m_szMessage;  // "<name>[<code>]: <detail>"
};

class CppSQLite3Query {
public:
    CppSQLite3Query() = default;
    CppSQLite3Query(sqlite3* db, sqlite3_stmt* statement, bool atEnd, bool ownsStatement);
    CppSQLite3Query(CppSQLite3Query&& other) noexcept;
    CppSQLite3Query& operator=(CppSQLite3Query&& other) noexcept;
    CppSQLite3Query(const CppSQLite3Query&) = delete;
    CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;
    virtual ~CppSQLite3Query();

    bool AtEnd() const { return m_bAtEnd; }
    void StepRow();
    int ColumnCount() const { return m_nColumns; }
    const char* ColumnName(int column) const;
    // Null for an SQL NULL.
    const char* ColumnText(int column) const;
    // The index of the first column of that name, or -1.
    int FindColumn(std::string_view name) const;
    // SQLite's type of the column's value in the current row (SQLITE_NULL,
    // SQLITE_INTEGER, ...).
    int ColumnType(int column) const;
    std::int64_t ColumnInt64(int column) const;
    // One read of a column for loaders that own the connection while they
    // read (no other thread uses it): its type, and the number of an
    // integer or the text of anything else but NULL. Cheaper than the
    // calls above, which each check the connection's state.
    int ColumnValue(int column, std::int64_t& number, const char*& text) const;
    // Finalises an owned statement (a borrowed one is reset instead).
    void Finish();

private:
    void CheckStatement() const;
    void CheckColumn(int column) const;

    sqlite3* m_hDatabase = nullptr;
    sqlite3_stmt* m_hStatement = nullptr;
    bool m_bAtEnd = true;
    int m_nColumns = 0;
    bool m_bOwnsStatement = false;
};

// A compiled statement with bound parameters (1-based indexes), reusable
// after Reset.
class CppSQLite3Statement {
public:
    CppSQLite3Statement(sqlite3* db, std::string_view sql);
    CppSQLite3Statement(const CppSQLite3Statement&) = delete;
    CppSQLite3Statement& operator=(const CppSQLite3Statement&) = delete;
    virtual ~CppSQLite3Statement();

    void Bind(int index, std::int64_t value);
    void Bind(int index, std::string_view text);
    void BindNull(int index);
    int ParameterCount() const;

    // Runs a statement that yields no rows; returns the rows it changed.
    int ExecDML();
    // Steps once; the query borrows the statement until Reset.
    CppSQLite3Query Query();
    // Resets the statement and clears its bindings.
    void Reset();

private:
    void Check(int rc);

    sqlite3* m_hDatabase;
    sqlite3_stmt* m_hStatement = nullptr;
};

class CppSQLite3DB {
public:
    CppSQLite3DB() = default;
    CppSQLite3DB(const CppSQLite3DB&) = delete;
    CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;
    virtual ~CppSQLite3DB();

    // Opens (creating when missing) the file at the UTF-8 path and sets the
    // busy time-out. Serialized: SQLite guards every call with the
    // connection's mutex; an owner that never lets two threads use the
    // connection at once opens it without, and saves a lock per call.
    void Open(const std::string& path, bool serialized = true);
    void Close();
    bool IsOpen() const { return m_hDatabase != nullptr; }

    // Runs every statement of the text; returns the rows changed by the last.
    int ExecStatements(const std::string& sql);
    // Compiles the text and steps once.
    CppSQLite3Query RunQuery(const std::string& sql);
    CppSQLite3Statement Prepare(std::string_view sql);

    int BusyTimeoutMs() const { return m_nBusyTimeoutMs; }
    sqlite3* Handle() const { return m_hDatabase; }

private:
    void CheckOpen() const;

    sqlite3* m_hDatabase = nullptr;
    int m_nBusyTimeoutMs = 60000;
};
