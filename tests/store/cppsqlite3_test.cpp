/*
 * Tests the SQLite wrapper classes directly and then the store's own statement functions. The
 * first four tests build CppSQLite3Exception, CppSQLite3DB and CppSQLite3Query themselves and
 * check the exception codes and message text each failure produces. The rest use the
 * StoreFunctions fixture, which opens a TaskStore in a temporary folder, creates table t with a
 * text column a and an integer column b, and reaches ExecScript, ExecSql and QueryRows through
 * StoreTestAccess. Those functions report failures as WxResult codes and keep the formatted
 * exception text in LastError.
 */
#include <gtest/gtest.h>

#include "store/task_store.h"
#include "testsupport/temp_dir.h"

using wexo::test::TempDir;

// The store's own statement functions, which only the store calls.
struct StoreTestAccess {
    // Each forwarder passes its arguments unchanged to the TaskStore member of the same name and
    // returns that member's WxResult, so tests can reach these members without going through the
    // store's public task functions.
    static WxResult ExecScript(TaskStore& store, const std::string& sql) { return store.ExecScript(sql); }
    // The values in params are bound to the ? placeholders in order, and nullptr binds NULL; one
    // value for two placeholders fails with WX_E_SQL_EXEC, as the error test shows.
    static WxResult ExecSql(TaskStore& store, std::string_view sql, std::initializer_list<SqlValue> params) {
        return store.ExecSql(sql, params);
    }
    // QueryRows appends one SProperty per result row to rows, mapping column names to text; rows
    // appended before a failing step stay in the vector.
    static WxResult QueryRows(TaskStore& store, std::string_view sql, std::initializer_list<SqlValue> params,
                              std::vector<SProperty>& rows) {
        return store.QueryRows(sql, params, rows);
    }
};

namespace {

// Every test starts with an open database and an empty table t(a TEXT, b INTEGER); constructor
// checks use EXPECT, so a failed setup is reported while the test body still runs.
class StoreFunctions : public testing::Test {
protected:
    StoreFunctions() : store(dir.Path()) {
        EXPECT_EQ(store.OpenDatabase(), WX_OK);
        EXPECT_EQ(ExecScript("CREATE TABLE t (a TEXT, b INTEGER);"), WX_OK);
    }
    WxResult ExecScript(const std::string& sql) { return StoreTestAccess::ExecScript(store, sql); }
    WxResult ExecSql(std::string_view sql, std::initializer_list<SqlValue> params) {
        return StoreTestAccess::ExecSql(store, sql, params);
    }
    // This is the parameter-free form; tests wrap the SQL in std::string to call it.
    WxResult QueryRows(const std::string& sql, std::vector<SProperty>& rows) {
        return StoreTestAccess::QueryRows(store, sql, {}, rows);
    }
    WxResult QueryRows(std::string_view sql, std::initializer_list<SqlValue> params, std::vector<SProperty>& rows) {
        return StoreTestAccess::QueryRows(store, sql, params, rows);
    }
    // dir must stay declared before store, because members are built in declaration order and
    // store's initializer reads dir.Path().
    TempDir dir;
    TaskStore store;
};

}  // namespace

// Message is "<code name>[<code>]: <detail>". Code 1000 belongs to the wrapper itself, a null
// detail gives an empty tail (5 gives "SQLITE_BUSY[5]: "), and a code with no known name such as
// 42 prints as UNKNOWN_ERROR.
TEST(CppSQLite3Exception, shouldFormatNameCodeAndDetail) {
    EXPECT_EQ(CppSQLite3Exception(1000, "Database not open").Message(), "CPPSQLITE_ERROR[1000]: Database not open");
    EXPECT_EQ(CppSQLite3Exception(5, nullptr).Message(), "SQLITE_BUSY[5]: ");
    EXPECT_EQ(CppSQLite3Exception(101, "x").Message(), "SQLITE_DONE[101]: x");
    EXPECT_EQ(CppSQLite3Exception(42, "x").Message(), "UNKNOWN_ERROR[42]: x");
    EXPECT_STREQ(CppSQLite3Exception::CodeName(25), "SQLITE_RANGE");
}

// A database that was never opened has a busy timeout of 60000 ms, and every statement on it
// throws code 1000 rather than reaching SQLite.
TEST(CppSQLite3DB, shouldThrowLayerErrorsWhenClosed) {
    CppSQLite3DB db;
    EXPECT_EQ(db.BusyTimeoutMs(), 60000);
    try {
        db.ExecStatements("SELECT 1;");
        FAIL() << "no exception";
    } catch (const CppSQLite3Exception& e) {
        EXPECT_EQ(e.Code(), 1000);
        EXPECT_EQ(e.Message(), "CPPSQLITE_ERROR[1000]: Database not open");
    }
    EXPECT_THROW(db.RunQuery("SELECT 1;"), CppSQLite3Exception);
}

// The same syntax error throws code 1 both ways, but only ExecStatements carries SQLite's message
// text; RunQuery leaves the detail empty.
TEST(CppSQLite3DB, shouldReportCompileErrorsWithoutDetailInQueriesButWithItInExec) {
    TempDir dir;
    CppSQLite3DB db;
    db.Open(dir.File("x.db"));
    try {
        db.RunQuery("SELEC nonsense");
        FAIL() << "no exception";
    } catch (const CppSQLite3Exception& e) {
        EXPECT_EQ(e.Code(), 1);
        EXPECT_EQ(e.Message(), "SQLITE_ERROR[1]: ");
    }
    try {
        db.ExecStatements("SELEC nonsense");
        FAIL() << "no exception";
    } catch (const CppSQLite3Exception& e) {
        EXPECT_EQ(e.Code(), 1);
        EXPECT_NE(e.Message().find("syntax error"), std::string::npos) << e.Message();
    }
}

// Valid column indexes run from 0 to ColumnCount() - 1, so -1 and 2 are both out of range for two
// columns. A NULL value reads as nullptr, not as an empty string.
TEST(CppSQLite3Query, shouldGuardColumnIndexesAndMissingStatement) {
    TempDir dir;
    CppSQLite3DB db;
    db.Open(dir.File("x.db"));
    CppSQLite3Query q = db.RunQuery("SELECT 1 AS a, NULL AS b;");
    ASSERT_FALSE(q.AtEnd());
    EXPECT_EQ(q.ColumnCount(), 2);
    EXPECT_STREQ(q.ColumnName(1), "b");
    EXPECT_EQ(q.ColumnText(1), nullptr);
    for (int bad : {-1, 2}) {
        try {
            q.ColumnText(bad);
            FAIL() << bad;
        } catch (const CppSQLite3Exception& e) {
            EXPECT_EQ(e.Message(), "CPPSQLITE_ERROR[1000]: Invalid field index requested");
        }
    }
    // The query yields one row, so a single step reaches the end.
    q.StepRow();
    EXPECT_TRUE(q.AtEnd());
    // After Finish the query has no statement, so any further step throws instead of touching
    // SQLite.
    q.Finish();
    try {
        q.StepRow();
        FAIL();
    } catch (const CppSQLite3Exception& e) {
        EXPECT_EQ(e.Message(), "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
    }
}

// A NULL column leaves no key in its row map, so each row here keeps only one key. The integer 7
// comes back as the text "7".
TEST_F(StoreFunctions, shouldLeaveNullColumnsOutOfRows) {
    ASSERT_EQ(ExecSql("INSERT INTO t VALUES (?, ?);", {nullptr, std::int64_t{7}}), WX_OK);
    ASSERT_EQ(ExecSql("INSERT INTO t VALUES (?, ?);", {"x", nullptr}), WX_OK);
    std::vector<SProperty> rows;
    ASSERT_EQ(QueryRows(std::string("SELECT * FROM t ORDER BY rowid;"), rows), WX_OK);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (SProperty{{"b", "7"}}));
    EXPECT_EQ(rows[1], (SProperty{{"a", "x"}}));
}

// A query without rows still returns WX_OK and leaves rows empty, both with and without bound
// values.
TEST_F(StoreFunctions, shouldGiveAnEmptyListForAQueryWithoutRows) {
    std::vector<SProperty> rows;
    EXPECT_EQ(QueryRows(std::string("SELECT * FROM t;"), rows), WX_OK);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(QueryRows("SELECT * FROM t WHERE a = ?;", {"none"}, rows), WX_OK);
    EXPECT_TRUE(rows.empty());
}

// QuoteSql doubles every single quote, so the three quotes in "a'b''c" become six. The same title
// is stored once as a quoted literal in a script and once as a bound value, and both must read
// back unchanged.
TEST_F(StoreFunctions, shouldRoundTripQuotesBothQuotedAndBound) {
    const std::string title = "it's 'quoted' ''twice''";
    EXPECT_EQ(QuoteSql("a'b''c"), "a''b''''c");
    ASSERT_EQ(ExecScript("INSERT INTO t VALUES ('" + QuoteSql(title) + "', 1);"), WX_OK);
    ASSERT_EQ(ExecSql("INSERT INTO t VALUES (?, 2);", {title}), WX_OK);
    std::vector<SProperty> rows;
    ASSERT_EQ(QueryRows(std::string("SELECT a FROM t ORDER BY b;"), rows), WX_OK);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("a"), title);
    EXPECT_EQ(rows[1].at("a"), title);
}

// Failures in the exec path become WX_E_SQL_EXEC and failures in the query path become
// WX_E_SQL_QUERY. LastError keeps the full formatted message of the last failure.
TEST_F(StoreFunctions, shouldTurnErrorsIntoCodesAndKeepTheMessage) {
    EXPECT_EQ(ExecScript(std::string("INSERT INTO nowhere VALUES (1);")), WX_E_SQL_EXEC);
    EXPECT_NE(store.LastError().find("no such table: nowhere"), std::string::npos) << store.LastError();
    std::vector<SProperty> rows;
    EXPECT_EQ(QueryRows(std::string("SELECT * FROM nowhere;"), rows), WX_E_SQL_QUERY);
    EXPECT_EQ(store.LastError(), "SQLITE_ERROR[1]: no such table: nowhere");
    EXPECT_EQ(ExecSql("INSERT INTO t VALUES (?, ?);", {"one"}), WX_E_SQL_EXEC);
}

// Rows 'a' and 'b' are appended before the third row's abs() fails, so the vector holds two rows
// even though the call reports failure.
TEST_F(StoreFunctions, shouldKeepRowsAppendedBeforeAQueryFails) {
    ASSERT_EQ(ExecScript(std::string("INSERT INTO t VALUES ('a', 1), ('b', 0);")), WX_OK);
    std::vector<SProperty> rows;
    // The second row divides by zero... which SQLite answers with NULL, so
    // make the second step fail through an integer overflow in abs().
    ASSERT_EQ(ExecScript(std::string("INSERT INTO t VALUES ('c', -9223372036854775808);")), WX_OK);
    EXPECT_EQ(QueryRows(std::string("SELECT a, abs(b) AS x FROM t ORDER BY rowid;"), rows),
              WX_E_SQL_QUERY);
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_NE(store.LastError().find("integer overflow"), std::string::npos) << store.LastError();
}

// Whatever a transaction writes is dropped when it ends without Commit. This holds for an inner
// transaction even when the outer one commits, and for a transaction ended on its own.
TEST_F(StoreFunctions, shouldRollBackEverythingOfAnUncommittedTransaction) {
    {
        StoreTransaction outer(store);
        ASSERT_EQ(outer.Status(), WX_OK);
        ASSERT_EQ(ExecSql("INSERT INTO t VALUES (?, 1);", {"kept"}), WX_OK);
        {
            StoreTransaction inner(store);
            ASSERT_EQ(ExecSql("INSERT INTO t VALUES (?, 2);", {"dropped"}), WX_OK);
        }
        // The outer commit keeps "kept", but "dropped" from the uncommitted inner transaction is
        // gone afterwards.
        ASSERT_EQ(outer.Commit(), WX_OK);
    }
    {
        // This transaction is destroyed without Commit, so "abandoned" must not survive.
        StoreTransaction abandoned(store);
        ASSERT_EQ(ExecSql("INSERT INTO t VALUES (?, 3);", {"abandoned"}), WX_OK);
    }
    std::vector<SProperty> rows;
    ASSERT_EQ(QueryRows(std::string("SELECT a FROM t;"), rows), WX_OK);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("a"), "kept");
}
