/*
 * Tests how the store finds, opens, creates, upgrades and wipes its SQLite file, and the helpers
 * for the data folder and its lock. Most tests open a TaskStore in a fresh temporary folder, call
 * OpenDatabase and then CreateSchema, and check the result through SqlProbe and the Columns,
 * Tables and CountRows helpers. RawExec writes a file with plain SQLite before the store opens it,
 * so older layouts and the legacy wexo.db can be prepared. The store uses wexo.utf8.db; when only
 * wexo.db is present, OpenDatabase answers WX_S_DB_LEGACY and the stored text is read through
 * StoredTextCodePage.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <filesystem>

#include "store/data_dir.h"
#include "store/task_store.h"
#include "testsupport/sql_probe.h"
#include "testsupport/temp_dir.h"

using wexo::test::ScopedEnv;
using wexo::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Runs SQL on a file with plain SQLite, outside the store.
void RawExec(const std::string& path, const std::string& sql) {
    // Opens its own connection, so the store under test sees only what lands in the file.
    sqlite3* db = nullptr;
    // ASSERT in a void helper returns early on failure; the caller's test goes on running.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // sqlite3_free accepts the null pointer left when exec succeeds.
    sqlite3_free(error);
    sqlite3_close(db);
}

using wexo::test::SqlProbe;

std::vector<std::string> Columns(TaskStore& store, const std::string& table) {
    const std::vector<SProperty> rows = SqlProbe(store).Rows("PRAGMA table_info([" + table + "]);");
    std::vector<std::string> names;
    for (const auto& row : rows) names.push_back(row.at("name"));
    return names;
}

// SQLite's own sqlite_ tables are left out, and the names are sorted so the expected list has a
// fixed order.
std::vector<std::string> Tables(TaskStore& store) {
    const std::vector<SProperty> rows = SqlProbe(store).Rows(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY "
        "name;");
    std::vector<std::string> names;
    for (const auto& row : rows) names.push_back(row.at("name"));
    return names;
}

// Counts by fetching every row; the tables in these tests stay small.
size_t CountRows(TaskStore& store, const std::string& table) {
    return SqlProbe(store).Rows("SELECT * FROM [" + table + "];").size();
}

using Strings = std::vector<std::string>;

// Each test gets a new empty temporary folder.
class Database : public testing::Test {
protected:
    TempDir dir;
};

}  // namespace

// The data folder is two levels below the temporary one and does not exist yet, so OpenDatabase
// must create both folders and the file.
TEST_F(Database, shouldCreateTheFolderTheFileAndEveryTableWithItsColumns) {
    const std::string dataDir = dir.File("nested/data");
    TaskStore store(dataDir);
    EXPECT_EQ(store.OpenDatabase(), WX_OK);
    EXPECT_EQ(store.FileName(), "wexo.utf8.db");
    EXPECT_TRUE(fs::exists(dataDir + "/wexo.utf8.db"));
    ASSERT_EQ(store.CreateSchema(), WX_OK);

    // Twelve tables, listed in name order as Tables returns them.
    EXPECT_EQ(Tables(store), (Strings{"agent_exception", "assign_item", "contact", "context", "project", "reminder",
                                      "settings", "tag", "task", "task_tag", "tasksync", "user_info"}));
    // Column names are compared as the schema spells them, forworded_by included.
    EXPECT_EQ(Columns(store, "task"),
              (Strings{"id",        "title",    "notes",     "start_at",     "end_at",
                       "all_day",   "context",  "project",   "priority",     "attribute",
                       "completed", "trashed",  "archived",  "deleted",      "created",
                       "updated",   "forworded_by", "repeat_no", "hidden",   "status_log",
                       "assignment_autocomplete", "assignment_attribute", "cycle", "mode", "ends_on",
                       "month",     "day",      "week",      "date"}));
    // view must come last, matching the position it gets when added to an older file.
    EXPECT_EQ(Columns(store, "reminder"), (Strings{"taskid", "repeat_no", "mode", "time", "send", "view"}));
    EXPECT_EQ(Columns(store, "assign_item"), (Strings{"contact", "taskid", "repeat_no", "status"}));
    EXPECT_EQ(Columns(store, "task_tag"), (Strings{"tag", "taskid", "repeat_no"}));
    EXPECT_EQ(Columns(store, "tag"), (Strings{"name", "rank", "created", "deleted", "status_log"}));
    EXPECT_EQ(Columns(store, "context"), (Strings{"name", "created", "deleted", "position", "status_log"}));
    EXPECT_EQ(Columns(store, "project"),
              (Strings{"name", "completed", "created", "deleted", "position", "status_log"}));
    EXPECT_EQ(Columns(store, "contact"), (Strings{"email", "birthday", "notes", "name", "phone", "status",
                                                  "deleted", "created", "updated", "status_log"}));
    EXPECT_EQ(Columns(store, "tasksync"), (Strings{"id", "synctime"}));
    EXPECT_EQ(Columns(store, "user_info"),
              (Strings{"id", "account", "username", "gender", "language", "user_timezone", "week_start",
                       "birthday_year", "birthday_month", "birthday_day"}));
}

// A second CreateSchema on a file that already has every table must succeed and keep its rows.
TEST_F(Database, shouldOpenTheSameFileAgainWithoutError) {
    {
        TaskStore store(dir.Path());
        store.OpenDatabase();
        ASSERT_EQ(store.CreateSchema(), WX_OK);
        ASSERT_TRUE(SqlProbe(store).Exec("INSERT INTO task (id, title) VALUES ('a', 'kept');"));
    }
    TaskStore store(dir.Path());
    EXPECT_EQ(store.OpenDatabase(), WX_OK);  // the probe is for the legacy file
    EXPECT_EQ(store.CreateSchema(), WX_OK);
    EXPECT_EQ(store.LastError(), "");  // the expected ALTER failure leaves no message
    EXPECT_EQ(CountRows(store, "task"), 1u);
}

// The older file's reminder table lacks view and its tag table has its final layout. CreateSchema
// must append view and leave the rows of both tables as they were.
TEST_F(Database, shouldAddTheViewColumnToAnOlderFileAndLeaveTheRestAlone) {
    RawExec(dir.File("wexo.utf8.db"),
            "CREATE TABLE reminder( [taskid] VARCHAR(24), [repeat_no] VARCHAR(16), [mode] VARCHAR(16), "
            "[time] INTEGER, [send] BOOL);"
            "INSERT INTO reminder VALUES ('t', '', 'popup', 60, 1);"
            "CREATE TABLE [tag] ( [name] VARCHAR(30) PRIMARY KEY NOT NULL UNIQUE, [rank] INTEGER, [created] "
            "INTEGER, [deleted] INTEGER, [status_log] VARCHAR(16));"
            "INSERT INTO tag VALUES ('home', 3, 1, 0, '');");
    TaskStore store(dir.Path());
    store.OpenDatabase();
    ASSERT_EQ(store.CreateSchema(), WX_OK);
    EXPECT_EQ(Columns(store, "reminder").back(), "view");
    const std::vector<SProperty> rows = SqlProbe(store).Rows("SELECT * FROM reminder;");
    ASSERT_EQ(rows.size(), 1u);
    // The old row has NULL in the added view column, and NULL columns leave no key in a row map.
    EXPECT_EQ(rows[0].count("view"), 0u);
    EXPECT_EQ(rows[0].at("send"), "1");
    EXPECT_EQ(CountRows(store, "tag"), 1u);
}

// Only wexo.db exists, so the store keeps that file, marks its text as not UTF-8 and creates no
// wexo.utf8.db. Both ReadTaskRow with the stored code page and DecodeStoredText must turn the
// stored bytes into the same UTF-8 title.
TEST_F(Database, shouldOpenTheLegacyFileAndDecodeItsText) {
    // 任务 in GBK, as an older version on a Simplified Chinese system wrote it.
    RawExec(dir.File("wexo.db"), "CREATE TABLE task (id, title); INSERT INTO task VALUES ('a', X'C8CECEF1');");
    // Sets the locale the legacy text is read under for the rest of the test.
    ScopedEnv lang("LC_ALL", "zh_CN.UTF-8");
    TaskStore store(dir.Path());
    EXPECT_EQ(store.OpenDatabase(), WX_S_DB_LEGACY);
    EXPECT_EQ(store.FileName(), "wexo.db");
    EXPECT_FALSE(store.Utf8Text());
    ASSERT_EQ(store.CreateSchema(), WX_OK);
    const std::vector<SProperty> rows = SqlProbe(store).Rows("select * from task;");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(ReadTaskRow(rows[0], store.StoredTextCodePage()).sTitle, "\xE4\xBB\xBB\xE5\x8A\xA1");
    EXPECT_EQ(store.DecodeStoredText(rows[0].at("title")), "\xE4\xBB\xBB\xE5\x8A\xA1");
    EXPECT_FALSE(fs::exists(dir.File("wexo.utf8.db")));
}

// ResetStore must empty every table, leave exactly one tasksync row (id 1, synctime 0), reset
// LastSync to 0 and keep the current schema. A later ReadSyncTime must read that 0 back.
TEST_F(Database, shouldWipeEveryTableAndResetTheSyncTime) {
    TaskStore store(dir.Path());
    store.OpenDatabase();
    ASSERT_EQ(store.CreateSchema(), WX_OK);
    ASSERT_TRUE(SqlProbe(store).Exec(
        "INSERT INTO task (id, title) VALUES ('a', 't');"
        "INSERT INTO tag (name) VALUES ('x');"
        "INSERT INTO reminder (taskid, view) VALUES ('a', 'absolute');"
        "INSERT INTO user_info (id, account, username) VALUES ('1','a','u');"));
    ASSERT_EQ(store.WriteSyncTime(1700000000), WX_OK);
    EXPECT_EQ(store.LastSync(), 1700000000);

    store.ResetStore();

    EXPECT_EQ(store.LastSync(), 0);
    for (const char* table : {"task", "tag", "reminder", "user_info", "assign_item", "task_tag", "context",
                              "project", "contact", "settings", "agent_exception"})
        EXPECT_EQ(CountRows(store, table), 0u) << table;
    EXPECT_EQ(SqlProbe(store).Rows("select * from tasksync;"),
              (std::vector<SProperty>{{{"id", "1"}, {"synctime", "0"}}}));
    EXPECT_EQ(Columns(store, "reminder").back(), "view");
    EXPECT_EQ(store.ReadSyncTime(), WX_OK);
    EXPECT_EQ(store.LastSync(), 0);
}

// WriteSyncTime updates the single tasksync row rather than adding one, so two writes leave one
// row holding 200.
TEST_F(Database, shouldKeepOneSyncTimeRowAndLeaveTheCacheAloneWithoutOne) {
    TaskStore store(dir.Path());
    store.OpenDatabase();
    ASSERT_EQ(store.CreateSchema(), WX_OK);
    ASSERT_EQ(store.WriteSyncTime(100), WX_OK);
    ASSERT_EQ(store.WriteSyncTime(200), WX_OK);
    EXPECT_EQ(CountRows(store, "tasksync"), 1u);
    EXPECT_EQ(store.ReadSyncTime(), WX_OK);
    EXPECT_EQ(store.LastSync(), 200);
    // With the row gone, ReadSyncTime still returns WX_OK and leaves the cached 200 in place.
    ASSERT_TRUE(SqlProbe(store).Exec("DELETE FROM tasksync;"));
    EXPECT_EQ(store.ReadSyncTime(), WX_OK);
    EXPECT_EQ(store.LastSync(), 200);  // no row: the cache stays
}

// A legacy file turns the text flag off for its own store only: the next
// store (a new session after the migration, in the same process) reads UTF-8.
TEST_F(Database, shouldReadUtf8TextInTheSessionAfterALegacyOne) {
    // Each store is set as g_pStore only while it is in scope and is cleared before it is
    // destroyed, because the text flag g_bUtf8Text is a global read while opening.
    RawExec(dir.File("wexo.db"), "CREATE TABLE task (id, title); INSERT INTO task VALUES ('a', X'C8CECEF1');");
    ScopedEnv lang("LC_ALL", "zh_CN.UTF-8");
    {
        TaskStore legacy(dir.Path());
        g_pStore = &legacy;
        ASSERT_EQ(legacy.OpenDatabase(), WX_S_DB_LEGACY);
        EXPECT_EQ(g_bUtf8Text, 0);
        g_pStore = nullptr;
    }
    // Moving the legacy file aside leaves only wexo.utf8.db, so the second store opens it with
    // WX_OK and a UTF-8 flag of 1.
    fs::rename(dir.File("wexo.db"), dir.File("wexo.backup.db"));
    RawExec(dir.File("wexo.utf8.db"), "CREATE TABLE task (id, title); INSERT INTO task VALUES ('a', '\xE4\xBB\xBB');");
    TaskStore current(dir.Path());
    g_pStore = &current;
    EXPECT_EQ(current.OpenDatabase(), WX_OK);
    EXPECT_EQ(g_bUtf8Text, 1);
    ASSERT_EQ(current.CreateSchema(), WX_OK);
    ASSERT_EQ(current.LoadStore(), WX_OK);
    TaskRecord* task = nullptr;
    ASSERT_EQ(current.FindTask("a", "", task), WX_OK);
    EXPECT_EQ(task->sTitle, "\xE4\xBB\xBB");
    g_pStore = nullptr;
}

// The data folder would lie below a regular file, so creating it fails. OpenDatabase returns the
// errno value ENOTDIR as its WxResult, and CreateSchema then fails on the never-opened database
// with the wrapper's code 1000 message.
TEST_F(Database, shouldReportAFolderThatCannotBeMadeAndFailTheSchema) {
    fs::create_directories(dir.File("x"));
    wexo::test::WriteFile(dir.File("x/file"), "not a folder");
    TaskStore store(dir.File("x/file/data"));
    EXPECT_EQ(store.OpenDatabase(), static_cast<WxResult>(ENOTDIR));
    EXPECT_EQ(store.CreateSchema(), WX_E_SQL_EXEC);
    EXPECT_EQ(store.LastError(), "CPPSQLITE_ERROR[1000]: Database not open");
}

// The file holds 4096 bytes of 'x', not an SQLite header. The test ignores OpenDatabase's result;
// the failure it checks surfaces when CreateSchema runs its first statement.
TEST_F(Database, shouldFailToOpenAFileThatIsNotADatabase) {
    wexo::test::WriteFile(dir.File("wexo.utf8.db"), std::string(4096, 'x'));
    TaskStore store(dir.Path());
    store.OpenDatabase();
    EXPECT_EQ(store.CreateSchema(), WX_E_SQL_EXEC);
    EXPECT_NE(store.LastError().find("not a database"), std::string::npos) << store.LastError();
}

// wexo-cli opens the store, makes a change and ends, many times over. Each
// change must be in the file or its log when the run ends, and the log,
// which every run reads back, must not grow without bound.
TEST_F(Database, shouldKeepEveryChangeAndAShortLogAcrossShortRuns) {
    // Each of the 80 runs opens a fresh store, adds one committed task with two tags and destroys
    // the store.
    constexpr int kRuns = 80;
    for (int i = 0; i < kRuns; ++i) {
        TaskStore store(dir.Path());
        store.OpenDatabase();
        ASSERT_EQ(store.CreateSchema(), WX_OK);
        store.FlushEachCommit();
        TaskRecord task;
        task.sTitle = "Run " + std::to_string(i);
        task.sAttribute = "next";
        task.vTags = {"short", "run"};
        ASSERT_EQ(store.AddTask(task, true), WX_OK) << store.LastError();
    }

    // The log is the database file name with "-wal" appended. The bound is 200 pages of 4096
    // bytes, 819200 bytes.
    const fs::path log = fs::path(dir.Path()) / (std::string(kCurrentDbFile) + "-wal");
    std::error_code ec;
    EXPECT_LT(fs::file_size(log, ec), 200u * 4096u) << "the log keeps growing";
    TaskStore store(dir.Path());
    store.OpenDatabase();
    ASSERT_EQ(store.CreateSchema(), WX_OK);
    ASSERT_EQ(store.LoadStore(), WX_OK);
    // One active task and two task_tag rows per run give 80 tasks and 160 links.
    EXPECT_EQ(store.ActiveTasks().size(), static_cast<size_t>(kRuns));
    EXPECT_EQ(CountRows(store, "task_tag"), 2u * kRuns);
}

// An explicit folder wins over WEXO_DATA_DIR; without one the environment value is used.
TEST(DataDir, shouldPreferTheCommandLineThenTheEnvironment) {
    ScopedEnv env("WEXO_DATA_DIR", "/from/env");
    EXPECT_EQ(wexo::ResolveDataDir("/from/flag"), "/from/flag");
    EXPECT_EQ(wexo::ResolveDataDir(), "/from/env");
}

// Only /usr itself or a path below it as a whole component counts: "/usrlocal/bin" and
// "/tmp/usr/bin" do not. "/usr/../home/x" also does not, so a .. step that leaves /usr is taken
// into account.
TEST(DataDir, shouldNeverKeepDataBesideAProgramOfTheSystemsPackages) {
    const std::pair<const char*, bool> cases[] = {
        {"/usr/bin", true},        {"/usr/local/bin", true}, {"/usr", true},
        {"/usr/lib/wexo/", true},  {"/opt/wexo", false},     {"/home/ann/wexo", false},
        {"/usr/../home/x", false}, {"/usrlocal/bin", false}, {"/tmp/usr/bin", false},
    };
    for (const auto& [folder, system] : cases)
        EXPECT_EQ(wexo::IsSystemProgramFolder(folder), system) << folder;
}

// Acquire returns 0 once it holds the folder and EWOULDBLOCK while another holder has it, and it
// fills holder with "<name> (pid <n>)" of the current holder. After Release, a second Acquire
// succeeds.
TEST(DataDirLock, shouldLetOnlyOneProcessHoldTheFolder) {
    TempDir dir;
    wexo::DataDirLock first;
    ASSERT_EQ(first.Acquire(dir.Path(), "wexo"), 0);
    // flock locks belong to the open file, so a second open in this process
    // stands for another process.
    wexo::DataDirLock second;
    std::string holder;
    EXPECT_EQ(second.Acquire(dir.Path(), "wexo-cli", &holder), EWOULDBLOCK);
    EXPECT_EQ(holder, "wexo (pid " + std::to_string(getpid()) + ")");
    first.Release();
    EXPECT_EQ(second.Acquire(dir.Path(), "wexo-cli"), 0);
}
