/*
 * Validates a login request, makes the account the session's and persists it, and empties the
 * session's local data at logout. Login runs in a fixed order: it checks the input, asks before
 * wiping another account's data, saves settings before anything else changes, optionally wipes the
 * store, sets the session's account and password, checks them with the service, then records the
 * last login and the auto-login choice. Logout holds the store's lock while it copies a store with
 * unsent changes and then resets it; only after that does it clear the stored credentials and the
 * session account.
 */
#include "session/account.h"

#include <filesystem>
#include <regex>

#include "lang/language_table.h"
#include "settings/session_account.h"
#include "settings/stored_account.h"
#include "settings/user_setting.h"

namespace wexo {

namespace {

// Copies the proxy mode, host and port from the connection panel into the settings record; the
// caller saves it.
void ApplyConnection(UserSetting& record, const ConnectionSettings& connection) {
    record.nProxyMode = connection.nProxyMode;
    SetProxyHostText(record, connection.sProxyHost);
    SetProxyPortText(record, connection.sProxyPort);
}

}  // namespace

bool IsValidAccountName(std::string_view account) {
    static const std::regex user("^[0-9a-zA-Z_]+$", std::regex::icase);
    static const std::regex email(
        "^([-a-z0-9!#$%&'*+/=?^_`{|}~]+\\.)*[-a-z0-9!#$%&'*+/"
        "=?^_`{|}~]+@([-a-z0-9]+\\.)+[a-z][a-z][a-z]*$",
        std::regex::icase);
    // The text is copied into a std::string because std::regex_match does not accept a
    // std::string_view.
    const std::string text(account);
    return std::regex_match(text, user) || std::regex_match(text, email);
}

LoginResult Login(Session& session, const LoginRequest& request) {
    LoginResult result;
    // Returns a copy of result with only the outcome and message changed, so a code already stored
    // (for example from FetchUserSettings) is still reported.
    auto fail = [&result](LoginOutcome outcome, const char* message) {
        result.outcome = outcome;
        result.message = message;
        return result;
    };
    if (request.sAccount.empty()) return fail(LoginOutcome::AccountRequired, lpWxUERequired);
    if (request.sPassword.empty())
        return fail(LoginOutcome::PasswordRequired, lpWxPasswordRequired);
    if (!IsValidAccountName(request.sAccount))
        return fail(LoginOutcome::BadAccount, lpWxIncorrentUserorPw);

    const std::string lastUser = GetSessionAccount();
    // A wipe is needed only when a different account was last active. A first login (no stored
    // account) or a re-login never wipes.
    const bool wipe = !request.bRelogin && !lastUser.empty() && lastUser != request.sAccount;
    // A request without a confirmWipe callback counts as a refusal.
    if (wipe && (!request.confirmWipe || !request.confirmWipe()))
        return fail(LoginOutcome::Cancelled, nullptr);

    // A login that cannot be kept is no login: the next start would not know
    // it. Nothing is wiped or asked of the service before the settings take it.
    UserSetting record;
    // When no settings can be loaded, the record starts fresh with a five-minute sync interval.
    if (!LoadUserSetting(record)) record.wSyncMinutes = 5;
    // Auto-login stays off until the password has been stored.
    record.bAutoLogin = 0;
    if (request.connection && !request.bRelogin) ApplyConnection(record, *request.connection);
    if (!SaveUserSetting(record)) return fail(LoginOutcome::NotSaved, lpWxLoginNotSaved);

    if (wipe) {
        session.Store().ResetStore();
        result.bResetDone = true;
    }
    SetSessionAccount(request.sAccount);
    SetSessionPassword(request.sPassword);

    if (!request.bRelogin) {
        // A re-login skips this check. A 401 answer is reported as a wrong password; any other
        // non-OK result is reported as no network.
        result.code = session.Engine().FetchUserSettings();
        if (result.code == WX_E_NET_UNAUTHORIZED)
            return fail(LoginOutcome::Rejected, lpWxIncorrentUserorPw);
        if (result.code != WX_OK) return fail(LoginOutcome::NoNetwork, lpWxNoNetwork);
    }

    if (WxResult saved = StoreLastLogin(request.sAccount); saved != WX_OK) {
        result.code = saved;
        return fail(LoginOutcome::NotSaved, lpWxLoginNotSaved);
    }
    int autoLogin = 0;
    if (request.bAutoLogin) {
        result.secret = StorePassword(request.sPassword);
        // Auto-login is turned on only when storing the password succeeded.
        autoLogin = result.secret.code == WX_OK ? 1 : 0;
    }
    // The settings are read again rather than reusing record, so this save starts from what is
    // stored now.
    UserSetting again;
    LoadUserSetting(again);
    again.bAutoLogin = autoLogin;
    if (request.connection && !request.bRelogin) ApplyConnection(again, *request.connection);
    if (!SaveUserSetting(again)) return fail(LoginOutcome::NotSaved, lpWxLoginNotSaved);
    // A service named on the command line for this login stays the service.
    session.KeepCommandLineService();

    // After a wipe, the sync event is set and the result carries the removed-data message.
    if (result.bResetDone) {
        g_hSyncEvent.Set();
        result.message = lpWxRemoveData;
    }
    return result;
}

LogoutResult Logout(Session& session) {
    LogoutResult result;
    TaskStore& store = session.Store();
    {
        std::lock_guard lock(store.Mutex());
        // The lock is held from this check through ResetStore, so nothing can change between the
        // copy and the wipe.
        if (HasUnsentChanges(store)) {
            const std::filesystem::path dir(store.DataDir());
            const std::string name = LogoutCopyName(Now());
            // If the name already exists, ".db" is cut off and "-2", "-3", and so on up to "-99"
            // are tried.
            std::string copy = (dir / name).string();
            // Two logouts within one second keep both copies.
            for (int n = 2; std::filesystem::exists(copy) && n < 100; ++n)
                copy = (dir / (name.substr(0, name.size() - 3) + "-" + std::to_string(n) + ".db"))
                           .string();
            result.code = CopyDatabaseFile(store.DatabasePath(), copy, &result.sError);
            // A failed copy returns before the reset, leaving the store and the credentials
            // untouched.
            if (result.code != WX_OK) return result;
            result.sCopyPath = copy;
        }
        store.ResetStore();
    }
    // Credentials and the session account are cleared only after the store was emptied.
    ForgetStoredPasswords();
    DeleteProductKey();
    SetSessionPassword("");
    SetSessionAccount("");
    g_bAutoLogin = 0;
    return result;
}

}  // namespace wexo
