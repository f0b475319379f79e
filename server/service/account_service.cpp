/*
 * Handles sign-up, login and password changes against Storage. Authenticate looks up the account
 * and returns at once on a hit in an in-process cache of verified logins. Otherwise it enforces
 * failure counters kept in Storage under the keys below: per address, per account and address, and
 * per account with a one-per-second ration for unfamiliar addresses once failures flood in. It
 * then verifies the hash while holding one of a limited number of hashing slots, and finally
 * counts the failure or clears and marks the address. Register wraps Create with per-address caps
 * on accounts created and on "already taken" answers.
 */
#include "server/account_service.h"

#include <sodium.h>

#include <algorithm>

#include "base/clock.h"
#include "base/random.h"
#include "server/account_rules.h"

namespace wexo::server {

namespace {

// When the cache reaches this size it is emptied entirely, not trimmed.
constexpr std::size_t kMaxCachedLogins = 100000;

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é", two bytes, counts as
// 1.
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
    // The minimum is counted in characters, the maximum in bytes.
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

// An address the account's password was given from lately: a flood of
// guesses against the account does not slow its owner there.
constexpr UnixTime kKnownAddressWindow = 30 * 86400;

// The prefixes keep each kind of counter apart in Storage. The address goes in as given.
std::string AccountKey(AccountId id) {
    return "account:" + std::to_string(id);
}
std::string PairKey(AccountId id, const std::string& address) {
    return "pair:" + std::to_string(id) + ":" + address;
}
std::string KnownKey(AccountId id, const std::string& address) {
    return "known:" + std::to_string(id) + ":" + address;
}
std::string RationKey(AccountId id) {
    return "ration:" + std::to_string(id);
}
std::string AddressKey(const std::string& address) {
    return "address:" + address;
}
std::string SignUpKey(const std::string& address) {
    return "signup:" + address;
}
std::string TakenKey(const std::string& address) {
    return "taken:" + address;
}

// Retry-After is the time left in the counter's window, at least 1 second: window start 1000,
// window 600 and now 1500 give 100 seconds.
Error TooMany(std::string message, const Counter& counter, UnixTime window, UnixTime now) {
    Error e = MakeError(ErrorCode::kTooManyAttempts, std::move(message));
    e.nRetryAfterSeconds = std::max<UnixTime>(1, counter.tWindowStart + window - now);
    return e;
}

}  // namespace

// The slot count is at least 1 even if nHashThreads is 0 or negative. The cache secret is drawn
// fresh for each service object.
AccountService::AccountService(Storage& storage, AccountOptions options)
    : m_storage(storage),
      m_options(std::move(options)),
      m_hashSlots(m_options.nHashThreads < 1 ? 1 : m_options.nHashThreads) {
    RandomBytes(m_cacheSecret, sizeof m_cacheSecret);
}

// The slot is held only around VerifyPassword, so any verification beyond the slot count waits.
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
    // Emptying the set keeps its size bounded. The cost is that cached logins must be verified
    // again.
    if (m_verified.size() >= kMaxCachedLogins) m_verified.clear();
    m_verified.insert(std::move(key));
}

// The address counter comes first and applies to unknown names too. For a known account, the
// account-and-address counter comes next. Past the flood threshold on the account-wide counter, an
// address with a successful login in the last 30 days still passes, and any other address shares a
// counter with a one-second window: the first try each second goes through and later ones get
// Retry-After 1.
Result<void> AccountService::CheckLimits(const Result<Account>& account, const std::string& address,
                                         UnixTime now) {
    const UnixTime window = m_options.tFailureWindow;
    const char* const kBlocked = "too many failed logins; try again later";
    // ReadCounter only reads. Counters are raised in Count and in the ration step.
    auto fromAddress = m_storage.ReadCounter(AddressKey(address), now, window);
    if (!fromAddress) return fromAddress.error();
    if (fromAddress->nCount >= m_options.nFailuresPerAddress)
        return TooMany(kBlocked, fromAddress.value(), window, now);
    if (!account) return {};
    const AccountId id = account->nId;
    auto pair = m_storage.ReadCounter(PairKey(id, address), now, window);
    if (!pair) return pair.error();
    if (pair->nCount >= m_options.nFailuresPerAccount)
        return TooMany(kBlocked, pair.value(), window, now);

    auto all = m_storage.ReadCounter(AccountKey(id), now, window);
    if (!all) return all.error();
    if (all->nCount < m_options.nFloodFailures) return {};
    auto known = m_storage.ReadCounter(KnownKey(id, address), now, kKnownAddressWindow);
    if (!known) return known.error();
    if (known->nCount > 0) return {};
    auto ration = m_storage.AddToCounter(RationKey(id), now, 1);
    if (!ration) return ration.error();
    if (ration->nCount > 1) {
        Error e = MakeError(ErrorCode::kTooManyAttempts,
                            "this account gets many wrong passwords; try again in a second");
        e.nRetryAfterSeconds = 1;
        return e;
    }
    return {};
}

// The address counter grows on every failure, including unknown names. The pair and account
// counters grow only for a known account.
Result<void> AccountService::Count(const Result<Account>& account, const std::string& address,
                                   UnixTime now) {
    const UnixTime window = m_options.tFailureWindow;
    if (auto r = m_storage.AddToCounter(AddressKey(address), now, window); !r) return r.error();
    if (!account) return {};
    if (auto r = m_storage.AddToCounter(PairKey(account->nId, address), now, window); !r)
        return r.error();
    if (auto r = m_storage.AddToCounter(AccountKey(account->nId), now, window); !r)
        return r.error();
    return {};
}

Result<Account> AccountService::Authenticate(const std::string& login, const std::string& password,
                                             const std::string& address) {
    const UnixTime now = Now();
    Result<Account> account = m_storage.FindAccount(login);
    // Not-found continues, so an unknown name takes the same path as a wrong password. Other
    // storage errors are returned as they are.
    if (!account && account.error().code != ErrorCode::kNotFound) return account.error();

    std::string cacheKey;
    if (account) {
        cacheKey = CacheKey(account.value(), password);
        // A login verified earlier in this object returns here, before the limits and without
        // hashing.
        if (CacheHas(cacheKey)) return account;
    }
    if (auto r = CheckLimits(account, address, now); !r) return r.error();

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
        if (auto r = Count(account, address, now); !r) return r.error();
        return MakeError(ErrorCode::kUnauthorized, "wrong account or password");
    }
    // A success clears only the pair counter and marks the address as known. The address and
    // account-wide counters are left as they are.
    if (auto r = m_storage.ClearCounter(PairKey(account->nId, address)); !r) return r.error();
    if (auto r = m_storage.AddToCounter(KnownKey(account->nId, address), now, kKnownAddressWindow);
        !r)
        return r.error();
    CacheAdd(std::move(cacheKey));
    return account;
}

Result<Account> AccountService::Create(const SignUp& request) {
    if (auto r = CheckSignUp(request); !r) return r.error();
    // The name and the e-mail are both looked up with FindAccount. The pointer comparison picks
    // the message for whichever one matched.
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
    // Storage's own conflict answer gives one message covering both the name and the e-mail.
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

// The signup counter grows only when an account is made, and the taken counter only on a conflict,
// so invalid input counts toward neither. If nSignUpsPerAddress is 3, a fourth attempt in the
// window is refused before Create runs.
Result<Account> AccountService::Register(const SignUp& request, const std::string& address) {
    const UnixTime now = Now();
    const UnixTime window = m_options.tSignUpWindow;
    auto made = m_storage.ReadCounter(SignUpKey(address), now, window);
    if (!made) return made.error();
    if (made->nCount >= m_options.nSignUpsPerAddress) {
        return TooMany("Too many accounts were made from your address. Try again later.",
                       made.value(), window, now);
    }
    // "Already taken" tells whether a name or an address has an account:
    // an address gets only so many of these answers.
    auto taken = m_storage.ReadCounter(TakenKey(address), now, window);
    if (!taken) return taken.error();
    if (taken->nCount >= m_options.nTakenAnswersPerAddress) {
        return TooMany("Too many sign-up attempts from your address. Try again later.",
                       taken.value(), window, now);
    }
    Result<Account> account = Create(request);
    if (account) {
        if (auto r = m_storage.AddToCounter(SignUpKey(address), now, window); !r) return r.error();
    } else if (account.error().code == ErrorCode::kConflict) {
        if (auto r = m_storage.AddToCounter(TakenKey(address), now, window); !r) return r.error();
    }
    return account;
}

// Create without the per-address caps.
Result<Account> AccountService::AddUser(const SignUp& request) {
    return Create(request);
}

Result<void> AccountService::SetPassword(const std::string& login, const std::string& password) {
    auto account = m_storage.FindAccount(login);
    if (!account) return account.error();
    // Reuses the sign-up checks with the password given twice. The stored name and e-mail must
    // still pass the current rules.
    SignUp check{account->sUsername, account->sEmail, password, password};
    if (auto r = CheckSignUp(check); !r) return r.error();
    auto hash = HashPassword(password, m_options.cost);
    if (!hash) return hash.error();
    if (auto r = m_storage.SetPasswordHash(account->nId, hash.value()); !r) return r;
    // After a change, only the account-wide failure counter is cleared. The address and pair
    // counters are kept.
    return m_storage.ClearCounter(AccountKey(account->nId));
}

}  // namespace wexo::server
