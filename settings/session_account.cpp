/*
 * Keeps the logged-in account and password in globals guarded by one mutex, and a relogin prompt
 * callback under a second. GetSessionPassword returns the in-memory password. When auto-login is
 * on (bAutoLogin == 1), it first asks the active secret store whether the account's password is
 * still stored. If the store says it is not, it runs the prompt. If the store fails, it reports
 * that status instead of prompting.
 */
#include "settings/session_account.h"

#include <mutex>

#include "settings/user_setting.h"

std::string g_strLastUser;
std::string g_strPassword;
std::atomic<int> g_bAutoLogin{0};

namespace {

std::mutex g_csSessionAccount;
std::mutex g_csReloginPrompt;
std::function<void()> g_fnReloginPrompt;

}  // namespace

void SetSessionAccount(std::string_view account) {
    std::lock_guard<std::mutex> lock(g_csSessionAccount);
    g_strLastUser.assign(account);
}

void SetSessionPassword(std::string_view password) {
    std::lock_guard<std::mutex> lock(g_csSessionAccount);
    g_strPassword.assign(password);
}

std::string GetSessionAccount() {
    std::lock_guard<std::mutex> lock(g_csSessionAccount);
    return g_strLastUser;
}

std::string GetSessionPassword(wexo::SecretStatus* status) {
    if (status) *status = {};
    const std::string account = GetSessionAccount();
    if (!account.empty()) {
        UserSetting setting;
        LoadUserSetting(setting);
        if (setting.bAutoLogin == 1) {
            bool stored = false;
            wexo::SecretStatus asked = wexo::ActiveSecretStore().Contains(account, stored);
            if (!asked.Ok()) {
                // A prompt cannot bring the password back into a store that
                // does not answer: it would only come up again and again.
                if (status) *status = std::move(asked);
            } else if (!stored) {
                // The callback is copied under the lock and run outside it, so the prompt may call
                // SetReloginPrompt without deadlocking.
                std::function<void()> prompt;
                {
                    std::lock_guard<std::mutex> lock(g_csReloginPrompt);
                    prompt = g_fnReloginPrompt;
                }
                if (prompt) prompt();
            }
        }
    }
    // The password is read after any prompt has returned, so a prompt that sets it before
    // returning is seen here.
    std::lock_guard<std::mutex> lock(g_csSessionAccount);
    return g_strPassword;
}

void SetReloginPrompt(std::function<void()> prompt) {
    std::lock_guard<std::mutex> lock(g_csReloginPrompt);
    g_fnReloginPrompt = std::move(prompt);
}
