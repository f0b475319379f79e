#pragma once

#include <string>
#include <vector>

#include "server/storage.h"
#include "session_pool.h"

namespace wexo::server::sql {

// The few places where the two databases speak differently.
struct Dialect {
    std::vector<std::string> vSchema;  // run in order inside one write transaction
    std::string sSchemaLock;           // taken first in that transaction, or empty
    std::string sGreatest;             // the two-argument maximum: MAX or GREATEST
};

// The storage logic shared by both backends; each backend brings its
// sessions and its dialect.
class SqlStorage : public Storage {
public:
    SqlStorage(Dialect dialect, SessionPool::Opener open, int connections);

    Result<void> CreateSchema() override;

    Result<AccountId> CreateAccount(const Account& account) override;
    Result<Account> FindAccount(std::string_view login) override;
    Result<void> SetPasswordHash(AccountId id, const std::string& hash) override;

    Result<Counter> AddToCounter(const std::string& key, UnixTime now, UnixTime window) override;
    Result<Counter> ReadCounter(const std::string& key, UnixTime now, UnixTime window) override;
    Result<void> ClearCounter(const std::string& key) override;

    Result<std::unique_ptr<AccountWrite>> BeginWrite(AccountId account, UnixTime now) override;
    Result<ChangeSet> ReadChanges(AccountId account, UnixTime since, UnixTime now) override;

private:
    Result<UnixTime> TakeStamp(Session& session, AccountId account, UnixTime now);

    Dialect m_dialect;
    SessionPool m_pool;
};

// ASCII lower case: the key under which names and addresses are unique.
std::string NameKey(std::string_view text);

}  // namespace wexo::server::sql
