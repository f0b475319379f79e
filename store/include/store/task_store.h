#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/result.h"
#include "store/cppsqlite3.h"
#include "store/records.h"

// A value bound to a "?" of a statement.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string_view>;

// Doubles every single quote, for text written inside '...' in SQL.
std::string QuoteSql(std::string_view text);

inline constexpr const char* kLegacyDbFile = "wexo.db";
inline constexpr const char* kCurrentDbFile = "wexo.utf8.db";
inline constexpr const char* kBackupDbFile = "wexo.backup.db";

// The local store of one session: the database connection and file, and
// (in the task and side-list parts) the in-memory collections.
class TaskStore {
public:
    explicit TaskStore(std::string dataDir);
    TaskStore(const TaskStore&) = delete;
    TaskStore& operator=(const TaskStore&) = delete;
    ~TaskStore();

    // Statements. The text forms run SQL as given; the bound forms compile
    // a statement once, keep it, and bind params to its "?" in order.
    // Failures return WX_E_SQL_EXEC / WX_E_SQL_QUERY and set LastError().
    WxResult ExecSql(const std::string& sql);
    WxResult QueryRows(const std::string& sql, std::vector<SProperty>& rows);
    WxResult ExecSql(std::string_view sql, std::initializer_list<SqlValue> params,
                     int* changes = nullptr);
    WxResult QueryRows(std::string_view sql, std::initializer_list<SqlValue> params,
                       std::vector<SProperty>& rows);

    // The message of the last failed statement.
    std::string LastError() const;

    // Database file and schema.
    WxResult OpenDatabaseFile(bool open);
    WxResult OpenDatabase();
    WxResult CreateSchema();
    void ResetStore();
    WxResult WriteSyncTime(std::int64_t t);
    WxResult ReadSyncTime();
    std::string DecodeStoredText(const std::string& text) const;
    // The code page of text columns: null for UTF-8 files.
    const char* StoredTextCodePage() const;
    // The code page of legacy files; by default the one of the user's locale.
    void SetLegacyCodePage(std::string codePage) { m_sLegacyCodePage = std::move(codePage); }

    const std::string& DataDir() const { return m_sDataDir; }
    const std::string& FileName() const { return m_sFileName; }
    std::string DatabasePath() const;
    CppSQLite3DB& Database() { return m_db; }

    // Nested transactions: the outermost is a real transaction, inner ones
    // are savepoints. Use through StoreTransaction.
    WxResult BeginTransaction();
    WxResult CommitTransaction();
    void RollbackTransaction();

private:
    CppSQLite3Statement& CachedStatement(std::string_view sql);
    void SetLastError(const CppSQLite3Exception& e);
    void FinalizeStatements();
    void FreeCollections();

    mutable std::recursive_mutex m_csConnection;  // one statement at a time
    std::string m_sLastError;
    CppSQLite3DB m_db;
    std::string m_sFileName = kLegacyDbFile;
    std::string m_sDataDir;
    std::string m_sLegacyCodePage;
    std::unordered_map<std::string, std::unique_ptr<CppSQLite3Statement>> m_statements;
    int m_nTransactionDepth = 0;
};

// Begins a transaction (or savepoint); rolls it back unless committed.
class StoreTransaction {
public:
    explicit StoreTransaction(TaskStore& store) : m_store(store), m_status(store.BeginTransaction()) {}
    StoreTransaction(const StoreTransaction&) = delete;
    StoreTransaction& operator=(const StoreTransaction&) = delete;
    ~StoreTransaction() {
        if (m_status == WX_OK && !m_bDone) m_store.RollbackTransaction();
    }
    WxResult Status() const { return m_status; }
    WxResult Commit() {
        m_bDone = true;
        if (m_status != WX_OK) return m_status;
        m_status = m_store.CommitTransaction();
        return m_status;
    }

private:
    TaskStore& m_store;
    WxResult m_status;
    bool m_bDone = false;
};

// The store of the running session.
extern TaskStore* g_pStore;
// 1 while the open file holds UTF-8 text; 0 for a legacy file.
extern std::atomic<int> g_bUtf8Text;
// The cached time of the last sync; 0 at session start and after a wipe.
extern std::atomic<std::int64_t> g_tLastSync;
