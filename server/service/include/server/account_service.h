#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <unordered_set>

#include "server/password_hash.h"
#include "server/result.h"
#include "server/storage.h"

namespace wexo::server {

struct AccountOptions {
    PasswordCost cost;
    // Failed logins allowed per account and per client address within one
    // window; beyond them logins are refused without checking until it ends.
    int nFailuresPerAccount = 10;
    int nFailuresPerAddress = 50;
    UnixTime tFailureWindow = 15 * 60;
    // New accounts per client address within one window.
    int nSignUpsPerAddress = 5;
    UnixTime tSignUpWindow = 60 * 60;
    // Password checks that may run at once (each takes the cost's memory).
    int nHashThreads = 2;
    // Settings of new accounts.
    std::string sLanguage = "en";
    std::string sUserTimezone;
    std::string sWeekStart = "Sunday";
};

struct SignUp {
    std::string sUsername;
    std::string sEmail;
    std::string sPassword;
    std::string sPasswordAgain;
};

class AccountService {
public:
    AccountService(Storage& storage, AccountOptions options);

    // kUnauthorized for an unknown account or a wrong password,
    // kTooManyAttempts while the account or the address is blocked.
    Result<Account> Authenticate(const std::string& login, const std::string& password,
                                 const std::string& address);

    // From the web site: limited per address. kInvalid with a message for
    // the user, kConflict when the name or address is taken.
    Result<Account> Register(const SignUp& request, const std::string& address);

    // From the administrator's command line: the same rules, no limit.
    Result<Account> AddUser(const SignUp& request);
    Result<void> SetPassword(const std::string& login, const std::string& password);

    // How long a blocked login waits at most.
    UnixTime RetryAfterSeconds() const { return m_options.tFailureWindow; }

private:
    Result<Account> Create(const SignUp& request);
    bool Verify(const std::string& hash, const std::string& password);
    std::string CacheKey(const Account& account, const std::string& password) const;
    bool CacheHas(const std::string& key);
    void CacheAdd(std::string key);

    Storage& m_storage;
    AccountOptions m_options;
    std::counting_semaphore<1024> m_hashSlots;
    std::string m_dummyHash;
    std::once_flag m_dummyOnce;
    unsigned char m_cacheSecret[32];
    std::mutex m_cacheMutex;
    std::unordered_set<std::string> m_verified;
};

}  // namespace wexo::server
