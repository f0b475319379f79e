#include "server/account_service.h"

#include <sodium.h>

#include "base/clock.h"
#include "base/random.h"
#include "server/account_rules.h"

namespace wexo::server {

namespace {

constexpr std::size_t kMaxCachedLogins = 100000;

std::size_t CharacterCount(std::string_view utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) != 0x80) ++n;
    }
    return n;
}

Result<void> CheckSignUp(const SignUp& r) {
    if (!IsValidUserName(r.sUsername)) {
        return MakeError(ErrorCode::kInvalid,
                         "The user name may hold only letters, digits and \"_\", at most " +
                             std::to_string(kMaxUserNameLength) + " of them.");
    }
    if (!IsValidEmail(r.sEmail)) {
        return MakeError(ErrorCode::kInvalid,
                         "Enter a valid e-mail address, such as alice@example.com.");
    }
    if (CharacterCount(r.sPassword) < kMinPasswordLength) {
        return MakeError(
            ErrorCode::kInvalid,
            "The password needs at least " + std::to_string(kMinPasswordLength) + " characters.");
    }
    if (r.sPassword.size() > kMaxPasswordLength) {
        return MakeError(
            ErrorCode::kInvalid,
            "The password may have at most " + std::to_string(kMaxPasswordLength) + " characters.");
    }
    if (r.sPassword != r.sPasswordAgain) {
        return MakeError(ErrorCode::kInvalid, "The two passwords differ.");
    }
    return {};
}

std::string AccountKey(AccountId id) {
    return "account:" + std::to_string(id);
}
std::string AddressKey(const std::string& address) {
    return "address:" + address;
}
std::string SignUpKey(const std::string& address) {
    return "signup:" + address;
}

}  // namespace

AccountService::AccountService(Storage& storage, AccountOptions options)
    : m_storage(storage),
      m_options(std::move(options)),
      m_hashSlots(m_options.nHashThreads < 1 ? 1 : m_options.nHashThreads) {
    RandomBytes(m_cacheSecret, sizeof m_cacheSecret);
}

bool AccountService::Verify(const std::string& hash, const std::string& password) {
    // Each check takes the cost's memory: only a few run at once.
    m_hashSlots.acquire();
    bool ok = VerifyPassword(hash, password);
    m_hashSlots.release();
    return ok;
}

std::string AccountService::CacheKey(const Account& account, const std::string& password) const {
    // Keyed with a secret of this process, so the cache never holds anything
    // that would help to guess a password. The stored hash is part of the
    // key: a changed password (by any process) misses the cache.
    std::string message =
        std::to_string(account.nId) + '\0' + account.sPasswordHash + '\0' + password;
    unsigned char digest[32];
    crypto_generichash(digest, sizeof digest,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       m_cacheSecret, sizeof m_cacheSecret);
    sodium_memzero(message.data(), message.size());
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

bool AccountService::CacheHas(const std::string& key) {
    std::lock_guard lock(m_cacheMutex);
    return m_verified.count(key) != 0;
}

void AccountService::CacheAdd(std::string key) {
    std::lock_guard lock(m_cacheMutex);
    if (m_verified.size() >= kMaxCachedLogins) m_verified.clear();
    m_verified.insert(std::move(key));
}

Result<Account> AccountService::Authenticate(const std::string& login, const std::string& password,
                                             const std::string& address) {
    const UnixTime now = Now();
    Result<Account> account = m_storage.FindAccount(login);
    if (!account && account.error().code != ErrorCode::kNotFound) return account.error();

    std::string cacheKey;
    if (account) {
        cacheKey = CacheKey(account.value(), password);
        if (CacheHas(cacheKey)) return account;
    }

    auto addressFailures =
        m_storage.CountFailures(AddressKey(address), now, m_options.tFailureWindow);
    if (!addressFailures) return addressFailures.error();
    int accountFailures = 0;
    if (account) {
        auto count =
            m_storage.CountFailures(AccountKey(account->nId), now, m_options.tFailureWindow);
        if (!count) return count.error();
        accountFailures = count.value();
    }
    if (addressFailures.value() >= m_options.nFailuresPerAddress ||
        accountFailures >= m_options.nFailuresPerAccount) {
        return MakeError(ErrorCode::kTooManyAttempts, "too many failed logins; try again later");
    }

    bool ok;
    if (account) {
        ok = Verify(account->sPasswordHash, password);
    } else {
        // An unknown name costs as much as a wrong password, so timing does
        // not tell which names exist.
        std::call_once(m_dummyOnce, [&] {
            auto hash = HashPassword("wexo-no-such-account", m_options.cost);
            if (hash) m_dummyHash = hash.value();
        });
        if (!m_dummyHash.empty()) Verify(m_dummyHash, password);
        ok = false;
    }

    if (!ok) {
        if (auto r = m_storage.AddFailure(AddressKey(address), now, m_options.tFailureWindow); !r)
            return r.error();
        if (account) {
            auto r = m_storage.AddFailure(AccountKey(account->nId), now, m_options.tFailureWindow);
            if (!r) return r.error();
        }
        return MakeError(ErrorCode::kUnauthorized, "wrong account or password");
    }
    if (accountFailures > 0) {
        if (auto r = m_storage.ClearFailures(AccountKey(account->nId)); !r) return r.error();
    }
    CacheAdd(std::move(cacheKey));
    return account;
}

Result<Account> AccountService::Create(const SignUp& request) {
    if (auto r = CheckSignUp(request); !r) return r.error();
    for (const std::string* name : {&request.sUsername, &request.sEmail}) {
        auto existing = m_storage.FindAccount(*name);
        if (existing) {
            return MakeError(ErrorCode::kConflict,
                             name == &request.sUsername
                                 ? "That user name is already taken."
                                 : "That e-mail address already has an account.");
        }
        if (existing.error().code != ErrorCode::kNotFound) return existing.error();
    }
    auto hash = HashPassword(request.sPassword, m_options.cost);
    if (!hash) return hash.error();

    Account account;
    account.sUsername = request.sUsername;
    account.sEmail = request.sEmail;
    account.sPasswordHash = hash.value();
    account.tCreated = Now();
    account.sLanguage = m_options.sLanguage;
    account.sUserTimezone = m_options.sUserTimezone;
    account.sWeekStart = m_options.sWeekStart;
    auto id = m_storage.CreateAccount(account);
    if (!id) {
        // Another request took the name between the check and the insert.
        if (id.error().code == ErrorCode::kConflict) {
            return MakeError(ErrorCode::kConflict,
                             "That user name or e-mail address is already in use.");
        }
        return id.error();
    }
    account.nId = id.value();
    return account;
}

Result<Account> AccountService::Register(const SignUp& request, const std::string& address) {
    const UnixTime now = Now();
    auto count = m_storage.CountFailures(SignUpKey(address), now, m_options.tSignUpWindow);
    if (!count) return count.error();
    if (count.value() >= m_options.nSignUpsPerAddress) {
        return MakeError(ErrorCode::kTooManyAttempts,
                         "Too many accounts were made from your address. Try again later.");
    }
    Result<Account> account = Create(request);
    if (account) {
        // Counted with the failures' counters: it is the same kind of limit.
        if (auto r = m_storage.AddFailure(SignUpKey(address), now, m_options.tSignUpWindow); !r)
            return r.error();
    }
    return account;
}

Result<Account> AccountService::AddUser(const SignUp& request) {
    return Create(request);
}

Result<void> AccountService::SetPassword(const std::string& login, const std::string& password) {
    auto account = m_storage.FindAccount(login);
    if (!account) return account.error();
    SignUp check{account->sUsername, account->sEmail, password, password};
    if (auto r = CheckSignUp(check); !r) return r.error();
    auto hash = HashPassword(password, m_options.cost);
    if (!hash) return hash.error();
    if (auto r = m_storage.SetPasswordHash(account->nId, hash.value()); !r) return r;
    return m_storage.ClearFailures(AccountKey(account->nId));
}

}  // namespace wexo::server
