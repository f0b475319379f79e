/*
 * Checks and stores what devices post for one account, and reads its changes back. Each post
 * validates names and values first. It then begins one storage write stamped with Now(), puts the
 * record and commits. StoreTask, shared by both task posts, compares revisions when a base is
 * given and creates the project, context, tags and contacts that a task still in use names. Pull
 * reads the changes since a time, and Settings maps the Account onto UserInfo.
 */
#include "server/sync_service.h"

#include <set>

#include "base/clock.h"
#include "store/record_limits.h"

namespace wexo::server {

namespace {

// An empty name, or one longer than kMaxKeyLength (255) bytes, is kInvalid; `what` begins the
// message, as in "the project has no name".
Result<void> CheckName(const std::string& name, const char* what) {
    if (name.empty()) return MakeError(ErrorCode::kInvalid, std::string(what) + " has no name");
    if (name.size() > kMaxKeyLength)
        return MakeError(ErrorCode::kInvalid, std::string(what) + " name is too long");
    return {};
}

Error Refused(std::string message) {
    return MakeError(ErrorCode::kInvalid, std::move(message));
}

std::string Quoted(const char* name) {
    return std::string("\"") + name + "\"";
}

// Values a device could not hold or show are refused, so that what one
// device sends, every other keeps as it was sent.
Result<void> CheckValues(const StoredTask& task) {
    // The checks run in order and only the first failure is reported, so a task with a bad
    // priority and a bad time reports only the priority.
    const TaskRecord& t = task.record;
    if (!IsOccurrenceKey(t.sRepeatNo))
        return Refused("\"repeat_no\" must be empty or a date written YYYYMMDD");
    if (!IsKnownAttribute(t.sAttribute))
        return Refused("\"attribute\" must be inbox, plan, next, noplan or waiting");
    if (t.nPriority < kLowestPriority || t.nPriority > kHighestPriority)
        return Refused("\"priority\" must be from " + std::to_string(kLowestPriority) + " to " +
                       std::to_string(kHighestPriority));
    // Each timestamp goes through the same range check, with its wire name in the message, as in
    // "\"end_at\" must lie between ...".
    const std::pair<const char*, UnixTime> times[] = {
        {"start_at", t.tStartAt}, {"end_at", t.tEndAt},      {"completed", t.tCompleted},
        {"trashed", t.tTrashed},  {"archived", t.tArchived}, {"deleted", t.tDeleted},
        {"created", t.tCreated},  {"updated", t.tUpdated},   {"hidden", t.tHidden},
        {"ends_on", t.tEndsOn}};
    for (const auto& [name, time] : times) {
        if (!IsCarriedTime(time))
            return Refused(Quoted(name) +
                           " must lie between 1970-01-02 00:00:00 +0000 and 9999-12-30 23:59:59 "
                           "+0000");
    }
    if (task.vReminders.size() > kMaxTaskReminders)
        return Refused("a task has at most " + std::to_string(kMaxTaskReminders) + " reminders");
    for (const ReminderRecord& r : task.vReminders) {
        if (!IsCarriedTime(r.tTime))
            return Refused(
                "a reminder's \"time\" must lie between 1970-01-02 00:00:00 +0000 and 9999-12-30 "
                "23:59:59 +0000");
    }
    if (t.vTags.size() > kMaxTaskTags)
        return Refused("a task has at most " + std::to_string(kMaxTaskTags) + " tags");
    return {};
}

}  // namespace

Result<void> SyncService::PostProject(const Account& account, const ProjectRecord& project) {
    // A refused name returns before any write is begun.
    if (auto r = CheckName(project.sName, "the project"); !r) return r;
    auto write = m_storage.BeginWrite(account.nId, Now());
    if (!write) return write.error();
    if (auto r = write.value()->PutProject(project); !r) return r;
    return write.value()->Commit();
}

Result<void> SyncService::PostContext(const Account& account, const ContextRecord& context) {
    if (auto r = CheckName(context.sName, "the context"); !r) return r;
    auto write = m_storage.BeginWrite(account.nId, Now());
    if (!write) return write.error();
    if (auto r = write.value()->PutContext(context); !r) return r;
    return write.value()->Commit();
}

Result<void> SyncService::PostTask(const Account& account, const StoredTask& task) {
    // nullptr means no base, so the task is stored whatever revision is held, and the outcome is
    // dropped.
    auto stored = StoreTask(account, task, nullptr);
    if (!stored) return stored.error();
    return {};
}

Result<TaskPushOutcome> SyncService::PostTaskOnBase(const Account& account, const StoredTask& task,
                                                    std::int64_t base) {
    // Passing an address lets StoreTask tell PostTask's missing base (nullptr) from any base
    // value, 0 included.
    return StoreTask(account, task, &base);
}

Result<TaskPushOutcome> SyncService::StoreTask(const Account& account, const StoredTask& task,
                                               const std::int64_t* base) {
    const TaskRecord& t = task.record;
    if (t.sId.empty()) return MakeError(ErrorCode::kInvalid, "the task has no id");
    if (t.sId.size() > kMaxKeyLength || t.sRepeatNo.size() > kMaxKeyLength)
        return MakeError(ErrorCode::kInvalid, "the task's id is too long");
    // Project and context may be empty, since they are ensured only when non-empty below, but may
    // not exceed kMaxKeyLength.
    for (const std::string* name : {&t.sProject, &t.sContext}) {
        if (name->size() > kMaxKeyLength)
            return MakeError(ErrorCode::kInvalid, "a project or context name is too long");
    }
    for (const std::string& tag : t.vTags) {
        // Unlike project and context, each tag must also be non-empty.
        if (auto r = CheckName(tag, "a tag"); !r) return r.error();
    }
    if (auto r = CheckValues(task); !r) return r.error();

    // Every check above runs before storage is touched.
    auto write = m_storage.BeginWrite(account.nId, Now());
    if (!write) return write.error();
    AccountWrite& w = *write.value();
    TaskPushOutcome outcome;
    std::int64_t heldRevision = 0;
    // The write holds the account's lock: no other write comes between the
    // check of the revision and the put.
    if (base) {
        auto held = w.ReadTask(t.sId, t.sRepeatNo);
        if (!held) return held.error();
        if (held.value()) heldRevision = held.value()->nRevision;
        // With base 3 and a held revision 3 the put goes ahead and nRevision reports 4; with a
        // held revision 5 nothing is put, and the held copy comes back with nRevision 5.
        if (held.value() && heldRevision != *base) {
            outcome.nRevision = held.value()->nRevision;
            outcome.current = std::move(*held.value());
            return outcome;
        }
    }
    if (auto r = w.PutTask(task); !r) return r.error();
    // The new revision is worked out as held + 1 and is not read back from storage.
    outcome.nRevision = heldRevision + 1;
    // A deleted task no longer uses its names; it must not bring back a
    // project or tag that was deleted meanwhile.
    if (t.tDeleted == 0) {
        if (!t.sProject.empty()) {
            if (auto r = w.EnsureProject(t.sProject); !r) return r.error();
        }
        if (!t.sContext.empty()) {
            if (auto r = w.EnsureContext(t.sContext); !r) return r.error();
        }
        // The set drops duplicate tags, so each one is ensured once.
        for (const std::string& tag : std::set<std::string>(t.vTags.begin(), t.vTags.end())) {
            if (auto r = w.EnsureTag(tag); !r) return r.error();
        }
        std::set<std::string> contacts;
        for (const AssignItem& item : task.vAssignItems) {
            // Empty or over-long contacts are skipped rather than refused; the task has already
            // been put with them.
            if (!item.sContact.empty() && item.sContact.size() <= kMaxKeyLength)
                contacts.insert(item.sContact);
        }
        for (const std::string& email : contacts) {
            if (auto r = w.EnsureContact(email); !r) return r.error();
        }
    }
    // bStored is set only after Commit succeeds; any earlier failure returns its error instead of
    // an outcome.
    if (auto r = w.Commit(); !r) return r.error();
    outcome.bStored = true;
    return outcome;
}

Result<ChangeSet> SyncService::Pull(const Account& account, UnixTime since) {
    // A negative `since` is read as 0, which asks for everything.
    return m_storage.ReadChanges(account.nId, since < 0 ? 0 : since, Now());
}

UserInfo SyncService::Settings(const Account& account) const {
    UserInfo info;
    // The numeric id is sent as text, the user name fills both username and nickname, and gender
    // is always 0.
    info.sId = std::to_string(account.nId);
    info.sAccount = account.sEmail;
    info.sUsername = account.sUsername;
    info.sNickname = account.sUsername;
    info.nGender = 0;
    info.sLanguage = account.sLanguage;
    info.sUserTimezone = account.sUserTimezone;
    info.sWeekStart = account.sWeekStart;
    return info;
}

}  // namespace wexo::server
