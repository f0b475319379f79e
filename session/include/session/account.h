#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "session/session.h"
#include "settings/secret_store.h"

namespace wexo {

// A user name ("^[0-9a-zA-Z_]+$") or an e-mail address, case ignored.
bool IsValidAccountName(std::string_view account);

struct LoginRequest {
    std::string sAccount;
    std::string sPassword;
    bool bAutoLogin = false;
    // The re-login prompt: only the password changes and nothing is checked
    // against the service (the request that needed it tells).
    bool bRelogin = false;
    // The connection settings panel's values, when the caller has one.
    std::optional<ConnectionSettings> connection;
    // Asked before the local data of another account is wiped; false keeps
    // everything as it was.
    std::function<bool()> confirmWipe;
};

enum class LoginOutcome {
    Done,
    AccountRequired,   // lpWxUERequired
    PasswordRequired,  // lpWxPasswordRequired
    BadAccount,        // lpWxIncorrentUserorPw, before any request
    Cancelled,         // the wipe was not confirmed
    Rejected,          // the service answered 401: lpWxIncorrentUserorPw
    NoNetwork,         // any other failure of the check: lpWxNoNetwork
    NotSaved,          // the settings file did not take the login: lpWxLoginNotSaved
};

struct LoginResult {
    LoginOutcome outcome = LoginOutcome::Done;
    WxResult code = WX_OK;    // the settings request's result, or the errno of a save
    bool bResetDone = false;  // the local data of the previous account was wiped
    SecretStatus secret;      // storing the password for auto-login
    // The language table's message to show (lpWx... text), or null.
    const char* message = nullptr;
};

// Checks the account against the service and makes it the session's: the
// login of the login dialog and of wexo-cli.
LoginResult Login(Session& session, const LoginRequest& request);

struct LogoutResult {
    // WX_OK, or why the copy below could not be made; then nothing was wiped
    // and the account is still the session's.
    WxResult code = WX_OK;
    // The copy of a store that held changes not sent yet; empty when there
    // were none.
    std::string sCopyPath;
    // What failed, for the user (the file and the system's reason).
    std::string sError;
};

// Wipes the local data and forgets the account: the store emptied, the
// product key deleted, stored passwords removed, the session account cleared.
// A store that still holds changes the service has not seen is first copied
// to "wexo.logout-YYYYMMDD-HHMMSS.db" (local time) in the data folder, so
// that nothing typed is destroyed without a copy. Stop the sync worker first:
// a pull that runs on would fill the emptied store again.
LogoutResult Logout(Session& session);

// Whether a task, project or context is marked for sync. Takes the store's
// lock. A store that cannot say counts as holding changes.
bool HasUnsentChanges(TaskStore& store);

// The name of the copy made at a logout at this time.
std::string LogoutCopyName(UnixTime now);

// Copies a database as its connections see it (including what is still in
// its write-ahead log) to a new file; an existing file is never overwritten.
WxResult CopyDatabaseFile(const std::string& from, const std::string& to,
                          std::string* error = nullptr);

}  // namespace wexo
