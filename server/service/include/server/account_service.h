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
    // Failed logins allowed within one window for one account from one
    // client address, and from one address over all accounts; beyond them
    // that address is refused without a check until the window ends. Other
    // addresses are not: guessing cannot lock the owner out.
    int nFailuresPerAccount = 10;
    int nFailuresPerAddress = 50;
    UnixTime tFailureWindow = 15 * 60;
    // Failed logins of one account from all addresses within the window
    // beyond which its password is checked at most once a second for
    // addresses it was never used from (others wait a second and retry).
    int nFloodFailures = 100;
    // New accounts per client address within one window, and answers that
    // a name or address is taken.
    int nSignUpsPerAddress = 5;
    int nTakenAnswersPerAddress = 20;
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
    // kTooManyAttempts (with the seconds to wait) while this address is
    // blocked for the account or for all, or while the account is flooded.
    Result<Account> Authenticate(const std::string& login, const std::string& password,
                                 const std::string& address);

    // From the web site: limited per address. kInvalid with a message for
    // the user, kConflict when the name or address is taken.
    Result<Account> Register(const SignUp& request, const std::string& address);

    // From the administrator's command line: the same rules, no limit.
    Result<Account> AddUser(const SignUp& request);
    Result<void> SetPassword(const std::string& login, const std::string& password);

private:
    Result<Account> Create(const SignUp& request);
    Result<void> CheckLimits(const Result<Account>& account, const std::string& address,
                             UnixTime now);
    Result<void> Count(const Result<Account>& account, const std::string& address, UnixTime now);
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
