// Login and logout of the session layer against a real wexo-server, with
// the settings in a throw-away folder and passwords in memory.
#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "lang/language_table.h"
#include "servertest/server_process.h"
#include "session/account.h"
#include "session/session.h"
#include "settings/secret_store.h"
#include "settings/session_account.h"
#include "settings/stored_account.h"
#include "settings/user_setting.h"
#include "sync/http_client.h"
#include "testsupport/temp_dir.h"

using namespace wexo;
using wexo::test::ServerProcess;
using wexo::test::TempDir;

namespace {

// Fixture shared by the session tests. The certificates, the server process and its two accounts
// are built once per suite and held in the static pointers. Each test gets its own temporary
// folder, its own XDG_CONFIG_HOME, an in-memory secret store and a fresh Session whose data layer
// is already started.
class SessionTest : public testing::Test {
protected:
    // The certificates are made in the pki folder before the ServerProcess is constructed, because
    // the server is built from them. Both accounts are added before Start, so every test can log
    // in with either one.
    static void SetUpTestSuite() {
        s_dir = new TempDir;
        std::string why;
        s_certs = new test::TestCertificates;
        std::filesystem::create_directories(s_dir->File("pki"));
        ASSERT_TRUE(test::MakeTestCertificates(s_dir->File("pki"), *s_certs, &why)) << why;
        s_server = new ServerProcess(s_dir->File("server"), *s_certs);
        ASSERT_TRUE(s_server->Init(&why)) << why;
        ASSERT_TRUE(s_server->AddUser("ann", "ann@example.com", "pw-ann-secret", &why)) << why;
        ASSERT_TRUE(s_server->AddUser("bob", "bob@example.com", "pw-bob-secret", &why)) << why;
        ASSERT_TRUE(s_server->Start(&why)) << why;
    }
    // HTTP connections are closed before the server goes away. The objects are then deleted in the
    // reverse of their creation order, so the server goes before the certificates and folder it
    // was built from.
    static void TearDownTestSuite() {
        CloseHttpConnections();
        delete s_server;
        delete s_certs;
        delete s_dir;
    }

    // The session account, the password and g_bAutoLogin are globals that outlive a test, so they
    // are cleared here before the session is made. The built-in language text is loaded as table 0
    // before anything can produce a message.
    SessionTest() : m_config("XDG_CONFIG_HOME", m_dir.File("config")), m_secrets(m_memory) {
        LoadLanguageTableFromText(0, BuiltinLanguageText());
        SetSessionAccount("");
        SetSessionPassword("");
        g_bAutoLogin = 0;
        session = MakeSession();
        EXPECT_EQ(session->StartDataLayer(), WX_OK);
    }
    // The HTTP connections close before the session is destroyed. The globals are then cleared
    // again so a later test cannot inherit a logged-in account.
    ~SessionTest() override {
        CloseHttpConnections();
        session.reset();
        SetSessionAccount("");
        SetSessionPassword("");
    }

    // Options are taken by value, so fields a caller set (hooks, self-update) survive while the
    // data folder, API base, update server and extra CA file are overwritten. The extra CA file
    // lets HTTPS to the test server on localhost be accepted.
    std::unique_ptr<Session> MakeSession(SessionOptions options = {}) {
        options.sDataDir = m_dir.File("data");
        options.commandLine.sApiBase = "https://localhost:" + std::to_string(s_server->Port());
        options.commandLine.sUpdateServer = options.commandLine.sApiBase;
        options.sExtraCaFile = s_certs->sCaFile;
        return std::make_unique<Session>(options);
    }

    // The confirmWipe callback counts each time the login asks whether local data may be wiped,
    // and answers with confirm. The default of true means an account change is accepted unless a
    // test says otherwise.
    LoginResult LogIn(const std::string& account, const std::string& password, bool autoLogin,
                      bool confirm = true) {
        LoginRequest request;
        request.sAccount = account;
        request.sPassword = password;
        request.bAutoLogin = autoLogin;
        request.confirmWipe = [this, confirm] {
            ++m_nWipeQuestions;
            return confirm;
        };
        return Login(*session, request);
    }

    void AddTask(const std::string& title) {
        TaskRecord t;
        t.sTitle = title;
        t.sAttribute = "inbox";
        ASSERT_EQ(session->Store().AddTask(t, true), WX_OK);
    }
    // Counts only active tasks, which is what the wipe and copy tests compare against.
    std::size_t TaskCount() { return session->Store().ActiveTasks().size(); }

    static TempDir* s_dir;
    static test::TestCertificates* s_certs;
    static ServerProcess* s_server;

    TempDir m_dir;
    // Declared after m_dir because its initializer calls m_dir.File, and members are built in
    // declaration order.
    test::ScopedEnv m_config;
    MemorySecretStore m_memory;
    // Built from m_memory, which is declared above it, so the memory store already exists when it
    // is handed over.
    ScopedSecretStore m_secrets;
    // Summed over every LogIn call in one test, so a later login that asks nothing leaves it
    // unchanged.
    int m_nWipeQuestions = 0;
    std::unique_ptr<Session> session;
};

TempDir* SessionTest::s_dir = nullptr;
test::TestCertificates* SessionTest::s_certs = nullptr;
ServerProcess* SessionTest::s_server = nullptr;

// After a successful login with auto-login, the password is found only under the account name in
// the memory store. The user setting records auto-login as 1, and g_UserInfo holds the address the
// server registered for the account. The API base and the absolute CA path are saved as the
// service for later starts.
TEST_F(SessionTest, shouldLogInKeepTheAccountAndThePasswordOnlyInTheSecretStore) {
    const LoginResult result = LogIn("ann", "pw-ann-secret", true);

    ASSERT_EQ(result.outcome, LoginOutcome::Done) << (result.message ? result.message : "");
    EXPECT_EQ(GetSessionAccount(), "ann");
    EXPECT_EQ(g_UserInfo.sAccount, "ann@example.com");
    std::string stored;
    ASSERT_TRUE(m_memory.Lookup("ann", stored).Ok());
    EXPECT_EQ(stored, "pw-ann-secret");
    UserSetting record;
    ASSERT_TRUE(LoadUserSetting(record));
    EXPECT_EQ(record.bAutoLogin, 1);

    // The service it was given on the command line is the one of later starts.
    const ServiceSettings service = LoadServiceSettings();
    EXPECT_EQ(service.addresses.sApiBase, "https://localhost:" + std::to_string(s_server->Port()));
    EXPECT_EQ(service.sExtraCaFile, std::filesystem::absolute(s_certs->sCaFile).string());

    // The next start logs in by itself.
    SetSessionAccount("");
    SetSessionPassword("");
    EXPECT_TRUE(LoadLastLogin().Ok());
    EXPECT_EQ(GetSessionAccount(), "ann");
    EXPECT_EQ(g_bAutoLogin, 1);
    EXPECT_EQ(GetSessionPassword(), "pw-ann-secret");
}

// Each row is checked for its outcome and its message text. A failed login must leave no password:
// the lookup still succeeds but yields an empty string. It must also leave no saved service.
TEST_F(SessionTest, shouldRefuseMissingWrongAndMalformedAccountsWithTheirMessages) {
    struct Case {
        const char* account;
        const char* password;
        LoginOutcome outcome;
        const char* message;
    };
    // An empty account is reported before the password is looked at. An account with a space in it
    // is refused with the same message as a wrong password, without the server accepting it.
    const Case cases[] = {
        {"", "pw", LoginOutcome::AccountRequired, lpWxUERequired},
        {"ann", "", LoginOutcome::PasswordRequired, lpWxPasswordRequired},
        {"ann smith", "pw", LoginOutcome::BadAccount, lpWxIncorrentUserorPw},
        {"ann", "wrong-password", LoginOutcome::Rejected, lpWxIncorrentUserorPw},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        const LoginResult result = LogIn(c.account, c.password, true);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_STREQ(result.message, c.message);
        std::string stored;
        EXPECT_TRUE(m_memory.Lookup("ann", stored).Ok());
        EXPECT_EQ(stored, "");
        // A service that refused the login is not kept as the service.
        EXPECT_EQ(LoadServiceSettings().addresses.sApiBase, "");
    }
}

// Logging in as the second account after the first asks once through confirmWipe. Refusing returns
// Cancelled and keeps the task and the account; confirming returns Done with bResetDone and
// lpWxRemoveData and empties the store.
TEST_F(SessionTest, shouldWipeTheLocalDataOnlyWhenAChangeOfAccountIsConfirmed) {
    ASSERT_EQ(LogIn("ann", "pw-ann-secret", false).outcome, LoginOutcome::Done);
    AddTask("ann's task");

    EXPECT_EQ(LogIn("bob", "pw-bob-secret", false, false).outcome, LoginOutcome::Cancelled);
    EXPECT_EQ(m_nWipeQuestions, 1);
    EXPECT_EQ(TaskCount(), 1u);
    EXPECT_EQ(GetSessionAccount(), "ann");

    const LoginResult result = LogIn("bob", "pw-bob-secret", false, true);
    ASSERT_EQ(result.outcome, LoginOutcome::Done);
    EXPECT_TRUE(result.bResetDone);
    EXPECT_STREQ(result.message, lpWxRemoveData);
    EXPECT_EQ(TaskCount(), 0u);
    EXPECT_EQ(GetSessionAccount(), "bob");

    // The same account again asks nothing and keeps everything.
    AddTask("bob's task");
    ASSERT_EQ(LogIn("bob", "pw-bob-secret", false).outcome, LoginOutcome::Done);
    // Still 2, because the third login is the same account as the current one and no question is
    // asked.
    EXPECT_EQ(m_nWipeQuestions, 2);
    EXPECT_EQ(TaskCount(), 1u);
}

TEST_F(SessionTest, shouldForgetTheDataTheAccountAndItsPasswordOnLogout) {
    ASSERT_EQ(LogIn("ann", "pw-ann-secret", true).outcome, LoginOutcome::Done);
    AddTask("to be wiped");
    // A nonzero sync time, so that the reset of LastSync to 0 by the logout is visible.
    ASSERT_EQ(session->Store().WriteSyncTime(1700000000), WX_OK);

    Logout(*session);

    EXPECT_EQ(TaskCount(), 0u);
    EXPECT_EQ(session->Store().LastSync(), 0);
    EXPECT_EQ(GetSessionAccount(), "");
    EXPECT_EQ(g_bAutoLogin, 0);
    std::string stored;
    EXPECT_TRUE(m_memory.Lookup("ann", stored).Ok());
    EXPECT_EQ(stored, "");
    UserSetting record;
    // LoadUserSetting returns false once the record has been removed. LoadLastLogin still succeeds
    // but restores no account.
    EXPECT_FALSE(LoadUserSetting(record));
    SetSessionAccount("");
    EXPECT_TRUE(LoadLastLogin().Ok());
    EXPECT_EQ(GetSessionAccount(), "");

    // What was wiped stays wiped in the next session.
    session.reset();
    session = MakeSession();
    ASSERT_EQ(session->StartDataLayer(), WX_OK);
    EXPECT_EQ(TaskCount(), 0u);
}

// Lists, in directory order and without descending into subfolders, the names in dir that start
// with the logout-copy prefix.
std::vector<std::string> LogoutCopies(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().starts_with("wexo.logout-"))
            names.push_back(entry.path().filename().string());
    return names;
}

// A fixed clock makes the copy name predictable. The path is compared in full and must sit in the
// data folder.
TEST_F(SessionTest, shouldCopyTheStoreBeforeLogoutWipesChangesNotSentYet) {
    ManualClock clock(1700000000);  // 2023-11-14 22:13:20 UTC
    ScopedClock useClock(clock);
    ASSERT_EQ(LogIn("ann", "pw-ann-secret", false).outcome, LoginOutcome::Done);
    AddTask("typed but never sent");

    const LogoutResult result = Logout(*session);

    ASSERT_EQ(result.code, WX_OK) << result.sError;
    EXPECT_EQ(result.sCopyPath, m_dir.File("data/wexo.logout-20231114-221320.db"));
    EXPECT_EQ(TaskCount(), 0u);
    EXPECT_EQ(GetSessionAccount(), "");
    // The copy is a store of its own that still holds the change, marked.
    TempDir other;
    // The copy is placed under kCurrentDbFile in a fresh folder, so that a TaskStore on that
    // folder opens it as its own database.
    std::filesystem::copy_file(result.sCopyPath, other.File(kCurrentDbFile));
    TaskStore copy(other.Path());
    ASSERT_EQ(copy.OpenDatabase(), WX_OK);
    ASSERT_EQ(copy.LoadStore(), WX_OK);
    ASSERT_EQ(copy.ActiveTasks().size(), 1u);
    const TaskRecord& kept = *copy.ActiveTasks().begin()->second;
    EXPECT_EQ(kept.sTitle, "typed but never sent");
    // A non-empty status log shows the task is still marked as a change, not just present.
    EXPECT_FALSE(kept.sStatusLog.empty());
}

// After a push followed by a pull, HasUnsentChanges is false. The logout then makes no copy,
// leaves no copy file behind and still empties the store.
TEST_F(SessionTest, shouldMakeNoCopyWhenTheServiceHasEveryChange) {
    ASSERT_EQ(LogIn("ann", "pw-ann-secret", false).outcome, LoginOutcome::Done);
    AddTask("sent before logout");
    ASSERT_EQ(session->Engine().PushLocalChanges(), WX_OK);
    int received = 0;
    ASSERT_EQ(session->Engine().PullRemoteChanges(received), WX_OK);
    ASSERT_FALSE(HasUnsentChanges(session->Store()));

    const LogoutResult result = Logout(*session);

    EXPECT_EQ(result.code, WX_OK);
    EXPECT_EQ(result.sCopyPath, "");
    EXPECT_TRUE(LogoutCopies(m_dir.File("data")).empty());
    EXPECT_EQ(TaskCount(), 0u);
}

// Every candidate name is blocked by a directory. For a name ending in ".db", the last three
// characters are dropped and "-2.db" through "-99.db" are appended, giving 99 taken names in all.
// Logout must then return EEXIST with the name stem in its error text and wipe nothing: tasks,
// account, stored password and user setting all stay.
TEST_F(SessionTest, shouldWipeNothingWhenTheCopyCannotBeMade) {
    ManualClock clock(1700000000);
    ScopedClock useClock(clock);
    ASSERT_EQ(LogIn("ann", "pw-ann-secret", true).outcome, LoginOutcome::Done);
    AddTask("must survive");
    // Every name the copy could take is taken already.
    const std::string name = LogoutCopyName(clock.Now());
    std::filesystem::create_directory(m_dir.File("data/" + name));
    for (int n = 2; n < 100; ++n)
        std::filesystem::create_directory(m_dir.File("data/" + name.substr(0, name.size() - 3) +
                                                     "-" + std::to_string(n) + ".db"));

    const LogoutResult result = Logout(*session);

    // The result code carries the errno value, so it is compared against EEXIST cast to WxResult.
    EXPECT_EQ(result.code, static_cast<WxResult>(EEXIST));
    EXPECT_NE(result.sError.find(name.substr(0, name.size() - 3)), std::string::npos)
        << result.sError;
    EXPECT_EQ(result.sCopyPath, "");
    EXPECT_EQ(TaskCount(), 1u);
    EXPECT_EQ(GetSessionAccount(), "ann");
    std::string stored;
    ASSERT_TRUE(m_memory.Lookup("ann", stored).Ok());
    EXPECT_EQ(stored, "pw-ann-secret");
    UserSetting record;
    EXPECT_TRUE(LoadUserSetting(record));
}

// What the worker's thread does first, in order, seen from the test.
class WorkerStart {
public:
    // Appends the step and the calling thread's id under the mutex, then wakes any waiter so it
    // can recount.
    void Record(const std::string& step) {
        std::lock_guard lock(m_mutex);
        m_steps.push_back(step);
        m_threads.insert(std::this_thread::get_id());
        m_changed.notify_all();
    }
    // Waits at most 30 seconds for count steps. On timeout it returns whatever was recorded, so a
    // missing step shows up as a failed comparison rather than a hang.
    std::vector<std::string> WaitFor(std::size_t count) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_steps.size() >= count; });
        return m_steps;
    }
    // Returns a copy taken under the lock, so the caller can inspect it while the worker keeps
    // recording.
    std::set<std::thread::id> Threads() {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_steps;
    // The distinct threads that called Record; a single entry means every step ran on one thread.
    std::set<std::thread::id> m_threads;
};

// The loop runs once without and once with the update check. Each pass builds a new session whose
// threadStart and updateDone hooks write into a fresh WorkerStart.
TEST_F(SessionTest, shouldRunTheThreadHookFirstOnTheWorkerAndCheckForUpdatesOnlyWhenAsked) {
    ASSERT_EQ(LogIn("ann", "pw-ann-secret", false).outcome, LoginOutcome::Done);
    for (bool selfUpdate : {false, true}) {
        SCOPED_TRACE(selfUpdate ? "with the update check" : "without it");
        WorkerStart start;
        SessionOptions options;
        options.threadStart = [&start] { start.Record("thread start"); };
        options.bSelfUpdate = selfUpdate;
        options.updateDone = [&start](const UpdateStatus& status) {
            start.Record(status.state == UpdateState::kUpToDate ? "up to date" : "other");
        };
        // The previous session is destroyed before its replacement is built over the same data
        // folder.
        session.reset();
        session = MakeSession(options);
        ASSERT_EQ(session->StartDataLayer(), WX_OK);

        session->Worker().Start();
        const std::vector<std::string> steps = start.WaitFor(selfUpdate ? 2 : 1);
        // The data layer is stopped before the steps are checked, so the list read afterwards is
        // final.
        session->StopDataLayer();

        if (selfUpdate) {
            EXPECT_EQ(steps, (std::vector<std::string>{"thread start", "up to date"}));
        } else {
            // Reading again after the stop confirms that no update step arrived late when the
            // check was not asked for.
            EXPECT_EQ(start.WaitFor(1), std::vector<std::string>{"thread start"});
        }
        // Both the hook and the update callback ran on one thread, and that thread is not the
        // test's own.
        EXPECT_EQ(start.Threads().size(), 1u);
        EXPECT_EQ(start.Threads().count(std::this_thread::get_id()), 0u);
    }
}

}  // namespace
