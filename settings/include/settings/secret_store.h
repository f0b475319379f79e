#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/result.h"

namespace wexo {

// The outcome of a secret store call: WX_OK, or one of the WX_E_SECRET_...
// codes with a sentence the caller can show.
struct SecretStatus {
    WxResult code = WX_OK;
    std::string sReason;

    bool Ok() const { return code == WX_OK; }
};

// Where the passwords of auto-login accounts are kept, keyed by account.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // Keeps the password, replacing one stored earlier for the account.
    virtual SecretStatus Store(const std::string& account, const std::string& password) = 0;
    // The stored password; empty (and Ok) when none is stored.
    virtual SecretStatus Lookup(const std::string& account, std::string& password) = 0;
    // Whether a password is stored, without reading it (and so without
    // asking the user to unlock anything).
    virtual SecretStatus Contains(const std::string& account, bool& stored) = 0;
    // Ok when nothing is stored for the account afterwards.
    virtual SecretStatus Remove(const std::string& account) = 0;
    // Removes the password of every account.
    virtual SecretStatus RemoveAll() = 0;
};

// The desktop's secret service through libsecret: items of the schema
// "org.wexo.Wexo" with the attribute "account", in the default collection.
inline constexpr const char* kSecretSchemaName = "org.wexo.Wexo";
inline constexpr const char* kSecretAccountAttribute = "account";
std::unique_ptr<SecretStore> MakeLibsecretStore();

// Passwords in memory, for tests; SetFailure makes every call fail as a
// missing or locked service would.
class MemorySecretStore : public SecretStore {
public:
    SecretStatus Store(const std::string& account, const std::string& password) override;
    SecretStatus Lookup(const std::string& account, std::string& password) override;
    SecretStatus Contains(const std::string& account, bool& stored) override;
    SecretStatus Remove(const std::string& account) override;
    SecretStatus RemoveAll() override;

    void SetFailure(SecretStatus failure);

private:
    std::mutex m_csItems;
    std::map<std::string, std::string> m_items;
    SecretStatus m_failure;
};

// The store the settings functions use: the one installed, else the
// desktop's (created on first use). Install before starting threads.
SecretStore& ActiveSecretStore();
// Installs a store (nullptr: the desktop's again) and returns the previous.
SecretStore* SetSecretStore(SecretStore* store);

class ScopedSecretStore {
public:
    explicit ScopedSecretStore(SecretStore& store) : m_pPrevious(SetSecretStore(&store)) {}
    ~ScopedSecretStore() { SetSecretStore(m_pPrevious); }
    ScopedSecretStore(const ScopedSecretStore&) = delete;
    ScopedSecretStore& operator=(const ScopedSecretStore&) = delete;

private:
    SecretStore* m_pPrevious;
};

}  // namespace wexo
