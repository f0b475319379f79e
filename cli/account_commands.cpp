/*
 * Runs the login, logout, sync and status commands of wexo-cli. RunAccountCommand parses the words
 * with each command's own valued options and flags, then calls one of four handlers; each handler
 * prints to stdout and stderr and returns an exit code. Each handler opens the context, but Login
 * collects the account and password first, so it asks for them before any data is opened. The
 * session account, password and auto-login flag come from shared state that LoadLastLogin fills.
 * Sync and Logout reset the global push counters before PushLocalChanges and read them after it.
 */
#include <cstdio>
#include <cstring>
#include <iostream>
#include <set>

#include "cli_context.h"
#include "domain/date_text.h"
#include "lang/language_table.h"
#include "session/account.h"
#include "settings/registry_file.h"
#include "settings/session_account.h"
#include "settings/stored_account.h"
#include "settings/user_setting.h"
#include "sync/net_status.h"
#include "terminal_text.h"

namespace wexo::cli {

namespace {

// RunAccountCommand sends any command other than login, logout and sync to Status, so only words
// in this set should reach it.
const std::set<std::string> kAccountCommands = {"login", "logout", "sync", "status"};

int Usage(const char* text) {
    std::fprintf(stderr, "wexo-cli: %s\n", text);
    return kExitUsage;
}

// The account of the last login, with its password from the secret store
// (auto-login) or typed now.
bool EnsureCredentials(CliContext& context) {
    const SecretStatus status = LoadLastLogin();
    if (GetSessionAccount().empty()) {
        std::fprintf(stderr, "wexo-cli: not logged in (wexo-cli login)\n");
        return false;
    }
    // With auto-login on and a password already loaded, there is nothing to ask.
    if (g_bAutoLogin && !GetSessionPassword().empty()) return true;
    // The reason is shown only when the stored password could not be loaded and a reason was
    // given; the user is then asked to type the password.
    if (status.code != WX_OK && !status.sReason.empty())
        std::fprintf(stderr, "wexo-cli: no stored password: %s\n", status.sReason.c_str());
    const std::string password = CliContext::ReadPassword(
        "Password for " + GetSessionAccount() + ": ", context.bPasswordStdin);
    if (password.empty()) {
        std::fprintf(stderr, "wexo-cli: a password is needed to sync\n");
        return false;
    }
    SetSessionPassword(password);
    return true;
}

int Login(CliContext& context, const Args& args) {
    LoginRequest request;
    LoadLastLogin();
    // The --user option wins over the first positional word; with neither, the account is read
    // from a line of standard input.
    request.sAccount =
        args.Value("user").value_or(args.Positional().empty() ? "" : args.Positional()[0]);
    if (request.sAccount.empty()) {
        std::fprintf(stderr, "Account (user name or e-mail): ");
        std::getline(std::cin, request.sAccount);
    }
    request.sPassword = CliContext::ReadPassword("Password: ", context.bPasswordStdin);
    request.bAutoLogin = args.Has("auto-login");
    const bool yes = args.Has("yes");
    // The --yes flag answers the wipe question without a prompt.
    request.confirmWipe = [yes] { return yes || CliContext::Confirm(lpWxRemoveDataPrompt); };
    if (int rc = context.Open()) return rc;
    const LoginResult result = wexo::Login(context.GetSession(), request);
    if (result.outcome == LoginOutcome::Cancelled) {
        std::fprintf(stderr, "wexo-cli: %s\nwexo-cli: nothing changed (confirm with --yes)\n",
                     lpWxRemoveDataPrompt);
        return kExitFailure;
    }
    if (result.outcome == LoginOutcome::NotSaved) {
        // The code is shown as an errno text next to the registry file path, and is left out when
        // it is WX_OK.
        std::fprintf(stderr, "wexo-cli: %s (%s%s%s)\n", result.message,
                     RegistryFile::DefaultPath().c_str(), result.code != WX_OK ? ": " : "",
                     result.code != WX_OK ? std::strerror(static_cast<int>(result.code)) : "");
        return kExitFailure;
    }
    if (result.outcome != LoginOutcome::Done) {
        std::fprintf(stderr, "wexo-cli: %s", result.message ? result.message : "login failed");
        if (result.outcome == LoginOutcome::NoNetwork)
            std::fprintf(stderr, " (%s)", ResultText(result.code).c_str());
        std::fprintf(stderr, "\n");
        return kExitFailure;
    }
    if (result.message) std::printf("%s\n", result.message);
    // A password the secret store could not keep does not fail the login; EnsureCredentials will
    // ask for it at the next sync.
    if (request.bAutoLogin && result.secret.code != WX_OK)
        std::fprintf(stderr, "wexo-cli: the password was not stored (%s); sync will ask for it\n",
                     result.secret.sReason.c_str());
    std::printf("logged in as %s\n", TerminalText(request.sAccount).c_str());
    return kExitOk;
}

int Sync(CliContext& context, const Args&) {
    if (int rc = context.Open()) return rc;
    if (!EnsureCredentials(context)) return kExitFailure;
    SyncEngine& engine = context.GetSession().Engine();
    // A value of -1 means no total was reported; resetting the counters here keeps a count from an
    // earlier push from showing.
    g_nPushDone = -1;
    g_nPushTotal = -1;
    g_bPushFailed = 0;
    const WxResult pushed = engine.PushLocalChanges();
    const int total = g_nPushTotal, failedTasks = g_bPushFailed;
    int received = 0;
    // The pull runs even when the push failed, and both results are reported.
    const WxResult pulled = engine.PullRemoteChanges(received);
    std::printf("sent %d task(s)%s; ", total < 0 ? 0 : total,
                failedTasks ? " (some failed, kept for the next sync)" : "");
    std::printf("%s\n", pulled == WX_OK ? (received ? "received changes" : "nothing new")
                                        : "no changes received");
    if (pushed != WX_OK)
        std::fprintf(stderr, "wexo-cli: sending: %s\n", ResultText(pushed).c_str());
    if (pulled != WX_OK)
        std::fprintf(stderr, "wexo-cli: receiving: %s\n", ResultText(pulled).c_str());
    if (!engine.LastStoreError().empty())
        std::fprintf(stderr, "wexo-cli: database: %s\n", engine.LastStoreError().c_str());
    // Success needs both directions; a database error on its own does not change the exit code.
    return pushed == WX_OK && pulled == WX_OK ? kExitOk : kExitFailure;
}

int Logout(CliContext& context, const Args& args) {
    if (int rc = context.Open()) return rc;
    LoadLastLogin();
    if (args.Has("sync")) {
        if (!EnsureCredentials(context)) return kExitFailure;
        g_nPushDone = -1;
        g_nPushTotal = -1;
        g_bPushFailed = 0;
        const WxResult pushed = context.GetSession().Engine().PushLocalChanges();
        // A push that failed outright, or that flagged some failed tasks, keeps the user logged in
        // unless --force is given.
        if ((g_bPushFailed || pushed != WX_OK) && !args.Has("force")) {
            std::fprintf(stderr,
                         "wexo-cli: %s\nwexo-cli: still logged in (log out anyway with --force)\n",
                         lpWxLogoutFail);
            return kExitFailure;
        }
    }
    const LogoutResult result = wexo::Logout(context.GetSession());
    // A failed logout leaves the data and the login as they were, as the message tells the user.
    if (result.code != WX_OK) {
        std::fprintf(stderr,
                     "wexo-cli: the local data could not be copied, so nothing was removed "
                     "and you are still logged in: %s\n",
                     result.sError.c_str());
        return kExitFailure;
    }
    std::printf("logged out; the local data is removed\n");
    if (!result.sCopyPath.empty())
        std::printf("changes not sent yet are kept in %s\n", result.sCopyPath.c_str());
    return kExitOk;
}

int Status(CliContext& context, const Args&) {
    if (int rc = context.Open()) return rc;
    LoadLastLogin();
    TaskStore& store = context.Store();
    // The sync time is read from the store before LastSync is shown below.
    store.ReadSyncTime();
    const Session& session = context.GetSession();
    std::printf("data folder:  %s\n", session.DataDir().c_str());
    std::printf("database:     %s%s\n", store.DatabasePath().c_str(),
                store.Utf8Text() ? "" : " (legacy, to be migrated)");
    const std::string account = GetSessionAccount();
    std::printf("account:      %s%s\n",
                account.empty() ? "(not logged in)" : TerminalText(account).c_str(),
                g_bAutoLogin ? " (auto-login)" : "");
    std::printf("service:      %s\n", session.Addresses().sApiBase.c_str());
    std::printf("last sync:    %s\n",
                store.LastSync() > 0 ? FormatDateText(store.LastSync(), true).c_str() : "never");
    BoxLists boxes(store);
    if (boxes.Refresh() == WX_OK) {
        std::printf("boxes:       ");
        for (int b = 0; b < kBoxCount; ++b) {
            const Box box = static_cast<Box>(b);
            // Today is counted with TodayCount rather than the size of its list.
            const size_t n = box == Box::Today ? boxes.TodayCount() : boxes.List(box).size();
            // Entries are separated by commas, and the last one ends the line.
            std::printf(" %s %zu%s", BoxTitle(box), n, b + 1 < kBoxCount ? "," : "\n");
        }
    }
    // A task counts as not sent when its status log is non-empty, summed over the active,
    // completed, trash and removed tasks.
    size_t marked = 0;
    for (const TaskMap* map : {&store.ActiveTasks(), &store.CompletedTasks(), &store.TrashTasks(),
                               &store.RemovedTasks()})
        for (const auto& [key, task] : *map) marked += task->sStatusLog.empty() ? 0 : 1;
    std::printf("not sent yet: %zu task(s)\n", marked);
    return kExitOk;
}

}  // namespace

bool IsAccountCommand(const std::string& command) {
    return kAccountCommands.count(command) > 0;
}

int RunAccountCommand(CliContext& context, const std::string& command,
                      const std::vector<std::string>& words) {
    Args args;
    std::string error;
    // Sync and status are parsed with no valued options or flags; a parse error goes to Usage,
    // which returns kExitUsage.
    std::vector<std::string> valued, flags;
    if (command == "login") {
        valued = {"user"};
        flags = {"auto-login", "yes"};
    } else if (command == "logout") {
        flags = {"sync", "force"};
    }
    if (!args.Parse(words, valued, flags, error)) return Usage(error.c_str());
    if (command == "login") return Login(context, args);
    if (command == "logout") return Logout(context, args);
    if (command == "sync") return Sync(context, args);
    return Status(context, args);
}

}  // namespace wexo::cli
