// wexo-cli as a user runs it: a program on a data folder of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "settings/quick_add_setting.h"
#include "settings/registry_file.h"
#include "settings/user_setting.h"
#include "store/data_dir.h"
#include "store/task_store.h"
#include "testsupport/process.h"
#include "testsupport/sql_probe.h"
#include "testsupport/temp_dir.h"

using wexo::test::ProcessResult;
using wexo::test::RunProcess;

namespace {

class Cli : public testing::Test {
protected:
    // Each run gets its own data and configuration folders under the temp dir, UTC, a fixed
    // C.UTF-8 locale with LANGUAGE and LANG removed, and a set API address. The output then
    // depends only on the arguments and input.
    ProcessResult Run(std::vector<std::string> args, const std::string& input = {},
                      std::map<std::string, std::optional<std::string>> extraEnv = {}) {
        args.insert(args.begin(), wexo::test::ProgramDir() + "/wexo-cli");
        std::map<std::string, std::optional<std::string>> env = {
            {"WEXO_DATA_DIR", dir.File("data")},
            {"XDG_CONFIG_HOME", dir.File("config")},
            {"TZ", "UTC"},
            {"LC_ALL", "C.UTF-8"},
            {"LANGUAGE", std::nullopt},
            {"LANG", std::nullopt},
            {"WEXO_API_URL", "https://127.0.0.1:9"}};
        // Extra entries replace the defaults by key. A nullopt value stands for a variable that is
        // not set, as with LANGUAGE above.
        for (auto& [k, v] : extraEnv) env[k] = v;
        return RunProcess(args, env, input);
    }

    // Adds a task and returns its id.
    std::string Add(std::vector<std::string> args) {
        args.insert(args.begin(), "add");
        ProcessResult r = Run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // The id is everything before the first space of standard output. If there is no space,
        // find gives npos and substr returns the whole output.
        return r.out.substr(0, r.out.find(' '));
    }

    Json::Value Show(const std::string& id) {
        ProcessResult r = Run({"show", id, "--json"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        Json::Value value;
        // A parse failure is not checked here, so bad output gives a null value, and every later
        // field lookup in the test fails.
        Json::Reader().parse(r.out, value);
        return value;
    }

    Json::Value List(const std::string& box, const std::string& groupBy = "default") {
        ProcessResult r = Run({"list", box, "--group-by", groupBy, "--json"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        Json::Value value;
        Json::Reader().parse(r.out, value);
        return value;
    }

    // Groups and their tasks are flattened in output order, so one list compares every title of
    // the box.
    std::vector<std::string> Titles(const std::string& box) {
        std::vector<std::string> titles;
        const Json::Value list = List(box);
        for (const Json::Value& group : list["groups"])
            for (const Json::Value& task : group["tasks"])
                titles.push_back(task["title"].asString());
        return titles;
    }

    wexo::test::TempDir dir;
};

using Strings = std::vector<std::string>;

// TagList(3) gives "t0,t1,t2": each name but the first is preceded by a comma, so the list has
// exactly count tags.
std::string TagList(int count) {
    std::string list;
    for (int i = 0; i < count; ++i) list += (i ? ",t" : "t") + std::to_string(i);
    return list;
}

}  // namespace

TEST_F(Cli, shouldPutNewTasksIntoTheBoxTheirOptionsName) {
    Add({"Buy milk"});
    Add({"Call Ann", "--box", "today"});
    // A start date with no box puts the task in Scheduled.
    Add({"Plan trip", "--start", "2999-01-01"});
    Add({"Read a book", "--box", "someday"});
    Add({"Wait for the parcel", "--box", "waiting"});
    Add({"Write report", "--box", "next", "--priority", "2"});

    EXPECT_EQ(Titles("inbox"), Strings{"Buy milk"});
    EXPECT_EQ(Titles("today"), Strings{"Call Ann"});
    EXPECT_EQ(Titles("scheduled"), Strings{"Plan trip"});
    EXPECT_EQ(Titles("someday"), Strings{"Read a book"});
    EXPECT_EQ(Titles("waiting"), Strings{"Wait for the parcel"});
    EXPECT_EQ(Titles("next"), Strings{"Write report"});

    ProcessResult status = Run({"status"});
    EXPECT_NE(status.out.find("Inbox 1, Today 1, Next 1, Scheduled 1, Someday 1, Waiting for 1"),
              std::string::npos)
        << status.out;
    // Nothing here can reach a server, so all six tasks are still counted as not sent.
    EXPECT_NE(status.out.find("not sent yet: 6 task(s)"), std::string::npos) << status.out;
}

TEST_F(Cli, shouldRefuseWhatItCannotReadWithoutChangingAnything) {
    // Every case is a usage error that must exit with 2 and name the problem on standard error.
    const std::pair<Strings, const char*> cases[] = {
        {{"add"}, "needs a title"},
        {{"add", "x", "--start", "2024-02-30"}, "no such date"},
        {{"add", "x", "--start", "2024-02-03 25:00"}, "cannot read the time"},
        {{"add", "x", "--start", "2024-03-05", "--deadline", "2024-03-01"},
         "later than the deadline"},
        {{"add", "x", "--box", "completed"}, "--box takes"},
        {{"add", "x", "--box", "inbox", "--start", "today"}, "no start"},
        {{"add", "x", "--colour", "red"}, "unknown option --colour"},
        {{"add", "Call Bob tomorrow", "--box", "inbox"}, "--literal"},
        {{"list", "attic"}, "unknown box"},
        {{"list", "inbox", "--group-by", "start"}, "not offered"},
        {{"frobnicate"}, "unknown command"},
        // Dates the store would keep as "no date", or another device read
        // back as one.
        {{"add", "x", "--deadline", "1970-01-01"}, "cannot be kept"},
        {{"add", "x", "--start", "9999-12-31 23:00"}, "cannot be kept"},
        {{"add", "x", "--start", "1970-01-02 06:00", "--remind", "1d"}, "reminder falls outside"},
        {{"add", "x", "--tag", TagList(101)}, "at most 100 tags"},
    };
    for (const auto& [args, message] : cases) {
        ProcessResult r = Run(args);
        EXPECT_EQ(r.exitCode, 2) << args[0];
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
    // None of the refused adds may leave a task behind, so the Inbox is still empty after all the
    // cases.
    EXPECT_TRUE(Titles("inbox").empty());
}

TEST_F(Cli, shouldMoveCompleteTrashAndEraseTasksByIdPrefix) {
    const std::string id = Add({"Buy milk", "--tag", "home,errands", "--context", "shop"});
    // Six characters of the id are enough here, because only one task exists.
    const std::string prefix = id.substr(0, 6);

    EXPECT_EQ(Run({"move", prefix, "today"}).exitCode, 0);
    EXPECT_EQ(Titles("today"), Strings{"Buy milk"});
    EXPECT_EQ(Run({"done", prefix}).exitCode, 0);
    EXPECT_EQ(Titles("completed"), Strings{"Buy milk"});
    EXPECT_EQ(Run({"undone", prefix}).exitCode, 0);
    EXPECT_EQ(Titles("today"), Strings{"Buy milk"});
    EXPECT_EQ(Run({"trash", prefix}).exitCode, 0);
    EXPECT_EQ(Titles("trash"), Strings{"Buy milk"});

    // Without a terminal to ask on, "empty" refuses with exit code 1 and keeps the Trash. "--yes"
    // then skips the question.
    ProcessResult refused = Run({"empty"});  // no terminal to confirm on
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(Titles("trash"), Strings{"Buy milk"});
    EXPECT_EQ(Run({"empty", "--yes"}).exitCode, 0);
    EXPECT_TRUE(Titles("trash").empty());

    ProcessResult shown = Run({"show", prefix, "--json"});
    ASSERT_EQ(shown.exitCode, 0);
    Json::Value task;
    Json::Reader().parse(shown.out, task);
    // After the Trash is emptied, the task can still be shown by id, now carrying a deletion mark,
    // and its two tags are kept.
    EXPECT_FALSE(task["deleted"].isNull());
    EXPECT_EQ(task["tags"].size(), 2u);
    EXPECT_EQ(Run({"show", "zzzzzz"}).exitCode, 1);
}

TEST_F(Cli, shouldAskForMoreOfAnIdThatNamesSeveralTasks) {
    std::string first, second;
    // Ids are random: add until two share their first character.
    std::map<char, std::string> byFirst;
    // The loop stops at the first id whose first character was seen before, or after 70 adds. If
    // no pair shows up, the assertion below stops the test.
    for (int i = 0; i < 70 && second.empty(); ++i) {
        const std::string id = Add({"task " + std::to_string(i)});
        auto [it, fresh] = byFirst.emplace(id[0], id);
        if (!fresh) first = it->second, second = id;
    }
    ASSERT_FALSE(second.empty());
    // A one-character prefix matches both tasks, so the command must refuse with exit 1 and list
    // both full ids.
    ProcessResult r = Run({"done", std::string(1, first[0])});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("give more of the id"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(first), std::string::npos);
    EXPECT_NE(r.err.find(second), std::string::npos);
}

TEST_F(Cli, shouldGroupByProjectWithTheLanguageTablesTitles) {
    Add({"a", "--box", "someday", "--project", "Garden"});
    Add({"b", "--box", "someday"});
    Json::Value list = List("someday", "project");
    ASSERT_EQ(list["groups"].size(), 2u);
    EXPECT_EQ(list["groups"][0]["title"].asString(), "Garden");
    EXPECT_EQ(list["groups"][1]["title"].asString(), "No Project");

    ProcessResult chinese =
        Run({"list", "someday"}, {}, {{"LANG", "zh_CN.UTF-8"}, {"LC_ALL", std::nullopt}});
    EXPECT_NE(chinese.out.find("\xE6\x9F\x90\xE5\xA4\xA9"), std::string::npos)
        << chinese.out;  // 某天
}

TEST_F(Cli, shouldRefuseToRunWhileAnotherProgramHoldsTheDataFolder) {
    wexo::DataDirLock held;
    // While this process holds the data folder's lock, the program exits with 3 and names the
    // holder. Once the lock is released, it runs normally.
    ASSERT_EQ(held.Acquire(dir.File("data"), "wexo"), 0);
    ProcessResult r = Run({"list"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("in use by wexo (pid"), std::string::npos) << r.err;
    held.Release();
    EXPECT_EQ(Run({"list"}).exitCode, 0);
}

TEST_F(Cli, shouldShowControlBytesOfTextsAsEscapesNeverRaw) {
    // A title that would set the terminal's window title and ring its bell,
    // notes with a cursor move between two lines, a project with a C1 CSI.
    const std::string id = Add({"Pay \x1b]0;owned\x07 rent", "--box", "next", "--notes",
                                "first line\n\x1b[2Asecond line", "--project",
                                "Home\xc2\x9b"
                                "31m"});
    const std::string listed = Run({"list", "next"}).out;
    const std::string shown = Run({"show", id}).out;
    for (const std::string& out : {listed, shown}) {
        EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
        EXPECT_EQ(out.find('\x07'), std::string::npos) << out;
        EXPECT_EQ(out.find("\xc2\x9b"), std::string::npos) << out;
        EXPECT_NE(out.find("Pay \\x1b]0;owned\\x07 rent"), std::string::npos) << out;
        EXPECT_NE(out.find("Home\\u009b31m"), std::string::npos) << out;
    }
    // Notes keep their lines; only the control bytes are escaped.
    EXPECT_NE(shown.find("first line\n\\x1b[2Asecond line"), std::string::npos) << shown;
    // The machine-readable form keeps the text itself, JSON-escaped.
    Json::Value task;
    Json::Reader().parse(Run({"show", id, "--json"}).out, task);
    EXPECT_EQ(task["title"].asString(), "Pay \x1b]0;owned\x07 rent");
}

// Each case writes SQL into a named file of a fresh data folder, and the program must refuse that
// folder with a message containing why.
struct ForeignFile {
    const char* name;
    const char* file;  // in the data folder
    const char* sql;
    const char* why;  // part of the message
};

TEST_F(Cli, shouldLeaveADatabaseOfAnotherProgramAsItIs) {
    const ForeignFile cases[] = {
        {"tables of its own", "wexo.utf8.db",
         "CREATE TABLE invoices (id INTEGER, total REAL); INSERT INTO invoices VALUES (1, 9.5);",
         "tables Wexo does not know: invoices"},
        {"another application id", "wexo.utf8.db",
         "PRAGMA application_id = 1234; CREATE TABLE task (id TEXT);", "another program"},
        {"an old file name", "wexo.db", "CREATE TABLE notes (body TEXT);",
         "tables Wexo does not know: notes"},
    };
    for (const ForeignFile& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = dir.File(std::string("foreign-") + c.name);
        std::filesystem::create_directories(data);
        const std::string path = data + "/" + c.file;
        ASSERT_TRUE(wexo::test::SqlProbe(path).Exec(c.sql));
        const std::string before = wexo::test::ReadFile(path);

        ProcessResult r = Run({"list"}, {}, {{"WEXO_DATA_DIR", data}});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        // Refusing must not touch the file: its bytes are compared, and no write-ahead log may
        // appear. An add is refused the same way.
        EXPECT_EQ(wexo::test::ReadFile(path), before);
        EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
        EXPECT_EQ(Run({"add", "x"}, {}, {{"WEXO_DATA_DIR", data}}).exitCode, 1);
        EXPECT_EQ(wexo::test::ReadFile(path), before);
    }
    // A folder of Wexo's own still opens, and is marked as Wexo's.
    EXPECT_EQ(Run({"list"}).exitCode, 0);
    // A folder Wexo created itself gets a non-zero application_id, and that is how the first
    // case's folder, with its foreign tables and no id, is told apart.
    auto id =
        wexo::test::SqlProbe(dir.File("data") + "/wexo.utf8.db").Rows("PRAGMA application_id;");
    ASSERT_EQ(id.size(), 1u);
    EXPECT_NE(id[0].begin()->second, "0");
}

// wexo-cli started on `data` and killed as soon as it has written anything
// to the database (its write-ahead log grows), or left to end when it never
// does.
void RunKilledAtFirstWrite(const std::vector<std::string>& args, const std::string& data) {
    std::vector<std::string> argv = args;
    argv.insert(argv.begin(), wexo::test::ProgramDir() + "/wexo-cli");
    const pid_t pid = fork();
    // In the child, the environment is set and standard output and error go to /dev/null before
    // execv. If exec fails, _exit(127) ends the child without running the parent's exit handlers
    // or test code.
    if (pid == 0) {
        setenv("WEXO_DATA_DIR", data.c_str(), 1);
        setenv("TZ", "UTC", 1);
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 1);
        dup2(devnull, 2);
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        execv(raw[0], raw.data());
        _exit(127);
    }
    const std::string wal = data + "/wexo.utf8.db-wal";
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        std::error_code ec;
        // On error, file_size returns the largest unsigned value, which is above zero, so the ec
        // check keeps a missing log from counting as a write.
        if (std::filesystem::file_size(wal, ec) > 0 && !ec) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return;
        }
        // This loop polls as fast as it can, so the kill lands as close to the first write as
        // possible.
        std::this_thread::yield();
    }
}

TEST_F(Cli, shouldChangeAllTasksItNamesOrNoneEvenWhenKilledHalfWay) {
    // Given 500 tasks
    const std::string seed = dir.File("seed");
    std::vector<std::string> ids;
    {
        // The 500 tasks are written in one transaction into a seed folder. Each run works on its
        // own copy of it, so every run starts from the same database.
        TaskStore store(seed);
        ASSERT_EQ(store.OpenDatabase(), WX_OK);
        ASSERT_EQ(store.CreateSchema(), WX_OK);
        StoreTransaction transaction(store);
        for (int i = 0; i < 500; ++i) {
            TaskRecord t;
            t.sTitle = "task " + std::to_string(i);
            t.sAttribute = "inbox";
            ASSERT_EQ(store.AddTask(t, true), WX_OK);
            ids.push_back(t.sId);
        }
        ASSERT_EQ(transaction.Commit(), WX_OK);
    }
    std::vector<std::string> trash = {"trash"};
    trash.insert(trash.end(), ids.begin(), ids.end());
    auto trashedIn = [&](const std::string& data) {
        return wexo::test::SqlProbe(data + "/wexo.utf8.db")
            .Rows("SELECT id FROM task WHERE trashed IS NOT NULL AND trashed != 0;")
            .size();
    };
    auto copyOfSeed = [&](const std::string& name) {
        const std::string data = dir.File(name);
        std::filesystem::copy(seed, data, std::filesystem::copy_options::recursive);
        return data;
    };

    // When it is killed as soon as it writes, then each time either every
    // task or none is in the Trash
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        const std::string data = copyOfSeed("killed-" + std::to_string(run));
        RunKilledAtFirstWrite(trash, data);
        const std::size_t trashed = trashedIn(data);
        EXPECT_TRUE(trashed == 0 || trashed == 500) << trashed << " of 500 in the Trash";
    }
    // and left alone, it trashes all.
    const std::string whole = copyOfSeed("whole");
    ProcessResult done = Run(trash, {}, {{"WEXO_DATA_DIR", whole}});
    ASSERT_EQ(done.exitCode, 0) << done.err;
    EXPECT_EQ(trashedIn(whole), 500u);

    // And one id that names nothing changes nothing of the others
    const std::string data = copyOfSeed("unknown-id");
    // One id that names nothing must stop the whole command with exit 1. The three known ids
    // around it stay untrashed as well.
    std::vector<std::string> withUnknown = {"trash", ids[0], ids[1], "zzzzzz", ids[2]};
    ProcessResult refused = Run(withUnknown, {}, {{"WEXO_DATA_DIR", data}});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("no task zzzzzz"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("nothing was changed"), std::string::npos) << refused.err;
    EXPECT_EQ(trashedIn(data), 0u);
}

TEST_F(Cli, shouldReadTheFieldsATitleCarriesUnlessToldToKeepItAsTyped) {
    // The date, the time, !1, +Home, @desk and #bills are taken out of the title into their
    // fields. The start date puts the task in Scheduled, and TZ=UTC makes 9am read back as 09:00
    // +0000.
    const Json::Value read = Show(Add({"Pay rent 2099-05-06 9am !1 +Home @desk #bills"}));
    EXPECT_EQ(read["title"].asString(), "Pay rent");
    EXPECT_EQ(read["start_at"].asString(), "2099-05-06 09:00:00 +0000");
    EXPECT_EQ(read["all_day"].asInt(), 0);
    EXPECT_EQ(read["priority"].asInt(), 1);
    EXPECT_EQ(read["project"].asString(), "Home");
    EXPECT_EQ(read["context"].asString(), "desk");
    ASSERT_EQ(read["tags"].size(), 1u);
    EXPECT_EQ(Titles("scheduled"), Strings{"Pay rent"});

    const Json::Value chinese = Show(Add({"2099年5月6日下午3点", "交房租", "#账单"}));
    EXPECT_EQ(chinese["title"].asString(), "交房租");
    EXPECT_EQ(chinese["start_at"].asString(), "2099-05-06 15:00:00 +0000");

    // With --literal the title is kept as typed: no priority, no start, and the task stays in the
    // Inbox.
    const Json::Value literal = Show(Add({"Pay rent 2099-05-06 9am !1", "--literal"}));
    EXPECT_EQ(literal["title"].asString(), "Pay rent 2099-05-06 9am !1");
    EXPECT_EQ(literal["priority"].asInt(), 0);
    EXPECT_TRUE(literal["start_at"].isNull());
    EXPECT_EQ(Titles("inbox"), Strings{"Pay rent 2099-05-06 9am !1"});

    // Setting the quick-add parsing value to "0" in the configuration's registry file turns title
    // reading off for later adds, without --literal.
    wexo::RegistryFile(dir.File("config") + "/wexo/registry")
        .WriteValue(kLocalKey, kQuickAddParsingValue, {wexo::RegistryType::String, "0"});
    const Json::Value off = Show(Add({"Gym every day +Health"}));
    EXPECT_EQ(off["title"].asString(), "Gym every day +Health");
    EXPECT_EQ(off["project"].asString(), "");
}

TEST_F(Cli, shouldLetTheOptionsWinOverWhatTheTitleSays) {
    // Options override what the title gives: project, priority and start come from the options.
    // The weekly repeat is still read from the title and falls on the weekday of the given start.
    const Json::Value t = Show(Add({"Review +Draft !1 2099-05-06 every week", "--project", "Final",
                                    "--priority", "3", "--start", "2099-06-02"}));
    EXPECT_EQ(t["title"].asString(), "Review");
    EXPECT_EQ(t["project"].asString(), "Final");
    EXPECT_EQ(t["priority"].asInt(), 3);
    EXPECT_EQ(t["start_at"].asString(), "2099-06-02 00:00:00 +0000");
    EXPECT_EQ(t["repeater"]["mode"].asString(), "weekly");
    EXPECT_EQ(t["repeater"]["day"].asString(), ",2") << "on the weekday of the start given";

    const Json::Value ruled =
        Show(Add({"Gym every mon,wed", "--start", "2099-05-06", "--repeat", "daily"}));
    EXPECT_EQ(ruled["title"].asString(), "Gym");
    EXPECT_EQ(ruled["repeater"]["mode"].asString(), "daily");
}

// A command that needs no network, no stored password and no iCalendar file
// starts without the libraries of any (libcurl with its TLS, Kerberos and
// LDAP chain; libsecret with GLib; libical with ICU): they are opened on the
// first request, password or file.
TEST_F(Cli, shouldNotLoadTheNetworkOrSecretLibrariesForLocalCommands) {
    const std::vector<Strings> commands = {{"--help"}, {"add", "Local only"}, {"list", "inbox"}};
    for (const Strings& command : commands) {
        ProcessResult r = Run(command, {}, {{"LD_DEBUG", "libs"}});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The loader reports each library it opens on standard error.
        EXPECT_NE(r.err.find("libsqlite3"), std::string::npos) << "no loader report";
        for (const char* library :
             {"libcurl", "libssl", "libsecret", "libglib", "libgio", "libical", "libicu"})
            EXPECT_EQ(r.err.find(library), std::string::npos) << command[0] << " loads " << library;
    }
}

TEST_F(Cli, shouldSearchEveryBoxIgnoringCaseAndAccents) {
    const std::string rent = Add({"Pay RENT", "--box", "next", "--tag", "bills"});
    Add({"Café with Zoë"});
    const std::string milk = Add({"买牛奶", "--box", "today"});
    const std::string old = Add({"Pay the old rent", "--box", "next"});
    ASSERT_EQ(Run({"delete", old}).exitCode, 0);
    ASSERT_EQ(Run({"done", milk}).exitCode, 0);

    // The search finds "Pay RENT" despite the case, reports it under Next (1), and never shows the
    // deleted task.
    ProcessResult r = Run({"search", "rent"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Next (1)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Pay RENT"), std::string::npos);
    EXPECT_EQ(r.out.find("old rent"), std::string::npos);  // deleted: never found

    r = Run({"search", "cafe", "zoe", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Json::Value found;
    ASSERT_TRUE(Json::Reader().parse(r.out, found)) << r.out;
    ASSERT_EQ(found["groups"].size(), 1u);
    EXPECT_EQ(found["groups"][0]["box"].asString(), "inbox");
    EXPECT_EQ(found["groups"][0]["tasks"][0]["title"].asString(), "Café with Zoë");

    // The task marked done is still found and is grouped under Completed.
    r = Run({"search", "牛奶", "--json"});
    ASSERT_TRUE(Json::Reader().parse(r.out, found)) << r.out;
    ASSERT_EQ(found["groups"].size(), 1u);
    EXPECT_EQ(found["groups"][0]["box"].asString(), "completed");

    EXPECT_NE(Run({"search", "#bills"}).out.find(rent.substr(0, 8)), std::string::npos);
    EXPECT_NE(Run({"search", "nothing-like-this"}).out.find("nothing found"), std::string::npos);
    // A search with no words is a usage error, exit 2.
    EXPECT_EQ(Run({"search"}).exitCode, 2);
}

TEST_F(Cli, shouldUndoTheLastChangesOneByOneAndSayWhenNoneIsLeft) {
    const std::string rent = Add({"Pay rent", "--box", "next"});
    ASSERT_EQ(Run({"trash", rent}).exitCode, 0);
    // Editing a task in the Trash is refused with exit 1. Because it changed nothing, it leaves no
    // entry to undo.
    ASSERT_EQ(Run({"edit", rent, "--title", "Pay the rent"}).exitCode, 1);  // not in the Trash
    ASSERT_EQ(Run({"untrash", rent}).exitCode, 0);
    ASSERT_EQ(Run({"edit", rent, "--title", "Pay the rent"}).exitCode, 0);

    // Undo takes back the newest change first: the edit, then the untrash, then the trash. A
    // fourth undo exits 1 with "Nothing to undo", and an extra argument is a usage error.
    ProcessResult r = Run({"undo"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Undone: Edited 'Pay the rent'\n");
    EXPECT_EQ(Titles("next"), Strings{"Pay rent"});
    EXPECT_EQ(Run({"undo"}).out, "Undone: Took 'Pay rent' out of the Trash\n");
    EXPECT_EQ(Titles("trash"), Strings{"Pay rent"});
    EXPECT_EQ(Run({"undo"}).out, "Undone: Moved 'Pay rent' to Trash\n");
    EXPECT_EQ(Titles("next"), Strings{"Pay rent"});
    r = Run({"undo"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Nothing to undo"), std::string::npos);
    EXPECT_EQ(Run({"undo", "twice"}).exitCode, 2);
}

TEST_F(Cli, shouldExportBoxesToAnIcsFileAndImportNothingFromABadOne) {
    Add({"Pay rent", "--box", "next", "--tag", "bills"});
    Add({"Read a book", "--box", "someday"});
    const std::string file = dir.File("next.ics");
    ProcessResult r = Run({"export", "--ics", file, "next"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "1 task(s) exported to " + file + "\n");
    // Importing the file just exported adds nothing and counts the one task as already here.
    r = Run({"import", "--ics", file});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "0 task(s) imported from " + file + ", 1 already here\n");

    std::ofstream(dir.File("bad.ics")) << "BEGIN:VCALENDAR\nBEGIN:VTODO\nSUMMARY:One\nEND:VTODO\n"
                                          "BEGIN:VTODO\nSUMMARY:Two\nPRIORITY:urgent\nEND:VTODO\n"
                                          "END:VCALENDAR\n";
    r = Run({"import", "--ics", dir.File("bad.ics")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("nothing imported: " + dir.File("bad.ics") + ", line 7: PRIORITY"),
              std::string::npos)
        << r.err;
    // "One" was valid, yet the Inbox stays empty, so nothing is kept from a file with an error.
    EXPECT_EQ(Titles("inbox"), Strings{});
    // Export with no --ics file, or with an unknown box, is a usage error, exit 2.
    EXPECT_EQ(Run({"export"}).exitCode, 2);
    EXPECT_EQ(Run({"export", "--ics", file, "nowhere"}).exitCode, 2);
}
