#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "server/result.h"
#include "store/records.h"

namespace wexo::server {

using AccountId = std::int64_t;

struct Account {
    AccountId nId = 0;
    std::string sUsername;
    std::string sEmail;
    std::string sPasswordHash;
    UnixTime tCreated = 0;
    std::string sLanguage;
    std::string sUserTimezone;
    std::string sWeekStart;
};

// A task with its lists held by value. The record's own pointer lists stay
// empty.
struct StoredTask {
    TaskRecord record;
    std::vector<ReminderRecord> vReminders;
    std::vector<AssignItem> vAssignItems;
    // How many versions of the task the service stored, this one included
    // (filled when read; 0 for a task stored before revisions were kept).
    std::int64_t nRevision = 0;
};

// What changed for one account at or after a time, read as one snapshot.
struct ChangeSet {
    UnixTime tServerTime = 0;
    std::vector<ProjectRecord> vProjects;
    std::vector<ContextRecord> vContexts;
    std::vector<TagRecord> vTags;
    std::vector<ContactRecord> vContacts;
    std::vector<StoredTask> vTasks;
};

// Attempts counted under a key in a window that opens with the first one.
struct Counter {
    int nCount = 0;
    UnixTime tWindowStart = 0;  // 0 when nothing is counted
};

// One transaction of changes to one account. Every row it writes carries
// Stamp(). Destroying it without Commit() rolls everything back.
class AccountWrite {
public:
    virtual ~AccountWrite() = default;

    virtual UnixTime Stamp() const = 0;

    // Insert or replace by key. Every put of a task raises its revision by one.
    virtual Result<void> PutProject(const ProjectRecord& project) = 0;
    virtual Result<void> PutContext(const ContextRecord& context) = 0;
    virtual Result<void> PutTask(const StoredTask& task) = 0;

    // The task as stored, with its revision; nullopt when there is none.
    virtual Result<std::optional<StoredTask>> ReadTask(const std::string& id,
                                                       const std::string& repeatNo) = 0;

    // Make sure a live record of that name exists: created when missing,
    // brought back when deleted, left alone otherwise.
    virtual Result<void> EnsureProject(const std::string& name) = 0;
    virtual Result<void> EnsureContext(const std::string& name) = 0;
    virtual Result<void> EnsureTag(const std::string& name) = 0;
    virtual Result<void> EnsureContact(const std::string& email) = 0;

    virtual Result<void> Commit() = 0;
};

inline constexpr UnixTime kLongestCounterWindow = 31 * 86400;

// Where accounts and their data live. Implementations keep no state that
// correctness depends on: several processes may share one database.
class Storage {
public:
    virtual ~Storage() = default;

    // Creates the tables when missing; safe to call from several processes.
    virtual Result<void> CreateSchema() = 0;

    // kConflict when the user name or the e-mail address is taken (compared
    // without regard to case).
    virtual Result<AccountId> CreateAccount(const Account& account) = 0;
    // By user name or e-mail address, without regard to case.
    virtual Result<Account> FindAccount(std::string_view login) = 0;
    virtual Result<void> SetPasswordHash(AccountId id, const std::string& hash) = 0;

    // Counters of attempts (failed logins, sign-ups) under a key, in fixed
    // windows of `window` seconds that open with the first attempt; each
    // key keeps its own window length, at most kLongestCounterWindow.
    // AddToCounter returns the count including this attempt.
    virtual Result<Counter> AddToCounter(const std::string& key, UnixTime now, UnixTime window) = 0;
    virtual Result<Counter> ReadCounter(const std::string& key, UnixTime now, UnixTime window) = 0;
    virtual Result<void> ClearCounter(const std::string& key) = 0;

    // Starts a write for the account. Its stamp is `now`, or the account's
    // last stamp when that is later, so stamps never go backwards.
    virtual Result<std::unique_ptr<AccountWrite>> BeginWrite(AccountId account, UnixTime now) = 0;

    // Everything stamped at or after `since` (everything for 0). The answer's
    // server time is fixed before the read, and later writes get a stamp not
    // below it, so a change the read did not see is found by the next read
    // from that server time.
    virtual Result<ChangeSet> ReadChanges(AccountId account, UnixTime since, UnixTime now) = 0;
};

}  // namespace wexo::server
