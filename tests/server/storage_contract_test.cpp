// One contract for every storage backend: the same cases run on SQLite and
// on PostgreSQL.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "server/storage.h"
#include "servertest/test_storage.h"

namespace wexo::server {
namespace {

using test::TempDir;

class StorageContract : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        std::string skip;
        // When the backend cannot be set up here, MakeStorageLocation explains why and the whole
        // test is skipped rather than failed; GTEST_SKIP in SetUp keeps the body from running.
        if (!test::MakeStorageLocation(GetParam(), m_dir, m_location, &skip)) GTEST_SKIP() << skip;
        m_storage = test::OpenStorage(m_location);
        // A fatal failure in SetUp also stops the test body, so no test ever runs with a null
        // m_storage.
        ASSERT_NE(m_storage, nullptr);
    }

    // Builds an account whose address is the name plus "@example.com", with a fixed hash and week
    // start. On failure it records the error and returns 0, so the calling test goes on and fails
    // on its own checks.
    AccountId NewAccount(const std::string& name) {
        Account a;
        a.sUsername = name;
        a.sEmail = name + "@example.com";
        a.sPasswordHash = "$argon2id$fake";
        a.tCreated = 1000;
        a.sLanguage = "en";
        a.sWeekStart = "Sunday";
        auto id = m_storage->CreateAccount(a);
        EXPECT_TRUE(id.ok()) << (id.ok() ? "" : id.error().message);
        return id.ok() ? id.value() : 0;
    }

    // Commits one write of the given tasks at `now`; returns its stamp.
    UnixTime Write(AccountId account, UnixTime now, const std::vector<StoredTask>& tasks) {
        // The write is opened with the caller's `now`, but the stamp can differ from it (see
        // stampsNeverGoBackwardsWhenTheClockDoes). A failed BeginWrite returns 0 and puts nothing.
        auto write = m_storage->BeginWrite(account, now);
        EXPECT_TRUE(write.ok());
        if (!write.ok()) return 0;
        for (const StoredTask& t : tasks) EXPECT_TRUE(write.value()->PutTask(t).ok());
        // The stamp is taken from the open write, not from `now`, because storage may raise it:
        // writing at 400 after a write stamped 500 gives 500.
        UnixTime stamp = write.value()->Stamp();
        EXPECT_TRUE(write.value()->Commit().ok());
        return stamp;
    }

    // Returns an empty ChangeSet when reading fails, so size checks in the caller fail cleanly
    // instead of touching a missing value.
    ChangeSet Read(AccountId account, UnixTime since, UnixTime now) {
        auto changes = m_storage->ReadChanges(account, since, now);
        EXPECT_TRUE(changes.ok()) << (changes.ok() ? "" : changes.error().message);
        return changes.ok() ? std::move(changes.value()) : ChangeSet{};
    }

    // A task with only its key (id plus repeat number) and a title; the empty repeat number and a
    // dated one such as "20240101" are separate keys in these tests.
    static StoredTask Task(const std::string& id, const std::string& repeatNo = "",
                           const std::string& title = "title") {
        StoredTask t;
        t.record.sId = id;
        t.record.sRepeatNo = repeatNo;
        t.record.sTitle = title;
        return t;
    }

    // Members are destroyed in reverse order, so m_storage is closed before m_location and m_dir
    // go away.
    TempDir m_dir;
    test::StorageLocation m_location;
    std::unique_ptr<Storage> m_storage;
};

// CreateSchema on a database that already has data must leave it intact. Reopening from the same
// location has to find the account under the same id.
TEST_P(StorageContract, schemaCanBeCreatedAgainWithoutLosingData) {
    AccountId id = NewAccount("alice");
    ASSERT_TRUE(m_storage->CreateSchema().ok());
    auto again = test::OpenStorage(m_location);
    ASSERT_NE(again, nullptr);
    auto found = again->FindAccount("alice");
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found->nId, id);
}

// Lookup accepts either the username or the address, in any letter case, while the stored values
// keep the case they were created with.
TEST_P(StorageContract, findsAccountsByNameOrAddressWhateverTheCase) {
    AccountId id = NewAccount("Alice_1");
    for (const char* login :
         {"Alice_1", "alice_1", "ALICE_1", "alice_1@example.com", "ALICE_1@Example.COM"}) {
        auto found = m_storage->FindAccount(login);
        ASSERT_TRUE(found.ok()) << login;
        EXPECT_EQ(found->nId, id);
        EXPECT_EQ(found->sUsername, "Alice_1");
        EXPECT_EQ(found->sEmail, "Alice_1@example.com");
        EXPECT_EQ(found->sPasswordHash, "$argon2id$fake");
        EXPECT_EQ(found->sWeekStart, "Sunday");
    }
    // An unknown login is an error with kNotFound, not a success with an empty account.
    auto missing = m_storage->FindAccount("bob");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, ErrorCode::kNotFound);
}

// A new account conflicts when its name or its address matches an existing one ignoring case, even
// if the other field is new.
TEST_P(StorageContract, refusesATakenNameOrAddressInAnyCase) {
    NewAccount("alice");
    Account sameName{0, "ALICE", "other@example.com", "h", 1, "en", "", "Sunday"};
    auto r1 = m_storage->CreateAccount(sameName);
    ASSERT_FALSE(r1.ok());
    EXPECT_EQ(r1.error().code, ErrorCode::kConflict);
    Account sameAddress{0, "other", "ALICE@example.com", "h", 1, "en", "", "Sunday"};
    auto r2 = m_storage->CreateAccount(sameAddress);
    ASSERT_FALSE(r2.ok());
    EXPECT_EQ(r2.error().code, ErrorCode::kConflict);
}

TEST_P(StorageContract, replacesThePasswordHash) {
    AccountId id = NewAccount("alice");
    ASSERT_TRUE(m_storage->SetPasswordHash(id, "$argon2id$new").ok());
    EXPECT_EQ(m_storage->FindAccount("alice")->sPasswordHash, "$argon2id$new");
    // id + 1000 is not an account this test created, so storage must report kNotFound rather than
    // changing nothing silently.
    auto missing = m_storage->SetPasswordHash(id + 1000, "x");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, ErrorCode::kNotFound);
}

TEST_P(StorageContract, countsFailuresWithinTheirWindowOnly) {
    // The first count at 1000 opens a 60-second window covering 1000 to 1059. The add at 1030
    // falls inside it and makes 2, while another key starts its own count at 1.
    EXPECT_EQ(m_storage->AddToCounter("address:1.2.3.4", 1000, 60).value().nCount, 1);
    EXPECT_EQ(m_storage->AddToCounter("address:1.2.3.4", 1030, 60).value().nCount, 2);
    EXPECT_EQ(m_storage->AddToCounter("address:5.6.7.8", 1030, 60).value().nCount, 1);
    // At 1059, the last second of the window, both failures still count and the window start is
    // reported as 1000.
    Counter counted = m_storage->ReadCounter("address:1.2.3.4", 1059, 60).value();
    EXPECT_EQ(counted.nCount, 2);
    EXPECT_EQ(counted.tWindowStart, 1000);
    // The window opened at the first failure has ended.
    EXPECT_EQ(m_storage->ReadCounter("address:1.2.3.4", 1060, 60).value().nCount, 0);
    // A failure at 1061 opens a fresh window at 1 instead of adding to the ended one.
    EXPECT_EQ(m_storage->AddToCounter("address:1.2.3.4", 1061, 60).value().nCount, 1);
    ASSERT_TRUE(m_storage->ClearCounter("address:1.2.3.4").ok());
    EXPECT_EQ(m_storage->ReadCounter("address:1.2.3.4", 1062, 60).value().nCount, 0);
    EXPECT_EQ(m_storage->ReadCounter("address:5.6.7.8", 1062, 60).value().nCount, 1);
}

TEST_P(StorageContract, keysWithShortWindowsLeaveLongerOnesAlone) {
    // Two counts on a 900-second window that starts at 1000, so they stay valid until well after
    // 1011.
    ASSERT_TRUE(m_storage->AddToCounter("long", 1000, 900).ok());
    ASSERT_TRUE(m_storage->AddToCounter("long", 1001, 900).ok());
    // A one-second counter whose window ends often must not end the others.
    for (UnixTime t = 1002; t < 1010; ++t) ASSERT_TRUE(m_storage->AddToCounter("short", t, 1).ok());
    // Eight short windows opening and ending in turn leave "long" at 2, and the next add makes 3.
    EXPECT_EQ(m_storage->ReadCounter("long", 1010, 900).value().nCount, 2);
    EXPECT_EQ(m_storage->AddToCounter("long", 1011, 900).value().nCount, 3);
    // What no window can hold any more is dropped by the next count.
    ASSERT_TRUE(m_storage->AddToCounter("later", 1000 + kLongestCounterWindow + 1, 60).ok());
    // 1011 is still inside the 900-second window, so the 0 here shows that the earlier count was
    // removed from storage by the later add, not just filtered out by time.
    EXPECT_EQ(m_storage->ReadCounter("long", 1011, 900).value().nCount, 0);
}

// Round-trips every field through one write and one read, with a title that looks like SQL and
// notes with non-ASCII text, quotes and a newline.
TEST_P(StorageContract, storesEveryFieldOfATaskAndItsLists) {
    AccountId account = NewAccount("alice");
    StoredTask t =
        Task("AAAAAAAAAAAAAAAAAAAAAA==", "20240102", "Write 'report'; DROP TABLE tasks; --");
    TaskRecord& r = t.record;
    r.sNotes = "Notizen: äöü 中文 \"quoted\"\nsecond line";
    r.sContext = "@office";
    r.sProject = "Reports";
    r.sAttribute = "plan";
    r.sForwordedBy = "bob@example.com";
    r.bAllDay = 0;
    r.nPriority = 3;
    r.tStartAt = 1700000000;
    r.tEndAt = 1700003600;
    r.tCompleted = 1700000001;
    r.tTrashed = 1700000002;
    r.tArchived = 1700000003;
    r.tDeleted = 1700000004;
    r.tCreated = 1600000000;
    r.tUpdated = 1700000005;
    r.tHidden = 1700000006;
    r.nCycle = 2;
    r.tEndsOn = 1800000000;
    r.sMode = "weekly";
    r.sDate = "15";
    r.sDay = "1,3";
    r.sMonth = "6";
    r.sWeek = "2";
    r.sAssignmentAutocomplete = "yes";
    r.sAssignmentAttribute = "assigned";
    r.vTags = {"b-tag", "a-tag", "c-tag"};
    t.vReminders = {{"popup", "absolute", 1700000100, 1, "", ""},
                    {"email", "-15m", 1700000200, 0, "", ""}};
    // The assignment items' last two fields are written empty; the read below expects them filled
    // with the owning task's id and repeat number.
    t.vAssignItems = {{"carol@example.com", "accepted", "", ""},
                      {"dave@example.com", "open", "", ""}};
    Write(account, 100, {t});

    // Reading since 0 just after the write at 100 returns everything the account has.
    ChangeSet all = Read(account, 0, 101);
    ASSERT_EQ(all.vTasks.size(), 1u);
    const StoredTask& got = all.vTasks[0];
    const TaskRecord& g = got.record;
    EXPECT_EQ(g.sId, r.sId);
    EXPECT_EQ(g.sRepeatNo, r.sRepeatNo);
    EXPECT_EQ(g.sTitle, r.sTitle);
    EXPECT_EQ(g.sNotes, r.sNotes);
    EXPECT_EQ(g.sContext, r.sContext);
    EXPECT_EQ(g.sProject, r.sProject);
    EXPECT_EQ(g.sAttribute, r.sAttribute);
    EXPECT_EQ(g.sForwordedBy, r.sForwordedBy);
    EXPECT_EQ(g.bAllDay, 0);
    EXPECT_EQ(g.nPriority, 3);
    EXPECT_EQ(g.tStartAt, r.tStartAt);
    EXPECT_EQ(g.tEndAt, r.tEndAt);
    EXPECT_EQ(g.tCompleted, r.tCompleted);
    EXPECT_EQ(g.tTrashed, r.tTrashed);
    EXPECT_EQ(g.tArchived, r.tArchived);
    EXPECT_EQ(g.tDeleted, r.tDeleted);
    EXPECT_EQ(g.tCreated, r.tCreated);
    EXPECT_EQ(g.tUpdated, r.tUpdated);
    EXPECT_EQ(g.tHidden, r.tHidden);
    EXPECT_EQ(g.nCycle, 2);
    EXPECT_EQ(g.tEndsOn, r.tEndsOn);
    EXPECT_EQ(g.sMode, "weekly");
    EXPECT_EQ(g.sDate, "15");
    EXPECT_EQ(g.sDay, "1,3");
    EXPECT_EQ(g.sMonth, "6");
    EXPECT_EQ(g.sWeek, "2");
    EXPECT_EQ(g.sAssignmentAutocomplete, "yes");
    EXPECT_EQ(g.sAssignmentAttribute, "assigned");
    // Tags come back in the order they were written, not sorted.
    EXPECT_EQ(g.vTags, (std::vector<std::string>{"b-tag", "a-tag", "c-tag"}));
    ASSERT_EQ(got.vReminders.size(), 2u);
    EXPECT_EQ(got.vReminders[0].sMode, "popup");
    EXPECT_EQ(got.vReminders[0].sView, "absolute");
    EXPECT_EQ(got.vReminders[0].tTime, 1700000100);
    EXPECT_EQ(got.vReminders[0].bSent, 1);
    EXPECT_EQ(got.vReminders[1].sMode, "email");
    EXPECT_EQ(got.vReminders[1].bSent, 0);
    ASSERT_EQ(got.vAssignItems.size(), 2u);
    EXPECT_EQ(got.vAssignItems[0].sContact, "carol@example.com");
    EXPECT_EQ(got.vAssignItems[1].sStatus, "open");
    EXPECT_EQ(got.vAssignItems[1].sTaskId, r.sId);
    EXPECT_EQ(got.vAssignItems[1].sRepeatNo, r.sRepeatNo);
}

// A later put under the same key replaces the whole task, lists included: tags become {"z"} and
// reminders that the new task lacks are gone. The dated occurrence with the same id keeps its own
// record.
TEST_P(StorageContract, replacesATaskUnderItsKeyAndKeepsOccurrencesApart) {
    AccountId account = NewAccount("alice");
    StoredTask first = Task("id1", "", "first");
    first.record.vTags = {"x", "y"};
    first.vReminders = {{"popup", "absolute", 5, 0, "", ""}};
    Write(account, 100, {first, Task("id1", "20240101", "occurrence"), Task("id2")});

    StoredTask second = Task("id1", "", "second");
    second.record.vTags = {"z"};
    Write(account, 200, {second});

    ChangeSet all = Read(account, 0, 300);
    ASSERT_EQ(all.vTasks.size(), 3u);
    std::map<std::string, const StoredTask*> byKey;
    // The map key is "id/repeatNo", so "id1/" is the task with an empty repeat number.
    for (const StoredTask& t : all.vTasks) byKey[t.record.sId + "/" + t.record.sRepeatNo] = &t;
    ASSERT_EQ(byKey.size(), 3u);
    EXPECT_EQ(byKey["id1/"]->record.sTitle, "second");
    EXPECT_EQ(byKey["id1/"]->record.vTags, std::vector<std::string>{"z"});
    EXPECT_TRUE(byKey["id1/"]->vReminders.empty());
    EXPECT_EQ(byKey["id1/20240101"]->record.sTitle, "occurrence");
}

// Each committed put of a key adds one revision. ReadTask inside an open write sees that write's
// own puts, lists and revision included.
TEST_P(StorageContract, countsTheRevisionsOfEachTaskAndReadsOneTaskWhole) {
    AccountId account = NewAccount("alice");
    StoredTask first = Task("id1", "", "first");
    first.record.vTags = {"b", "a"};
    first.vReminders = {{"popup", "absolute", 5, 1, "", ""}, {"email", "-1h", 6, 0, "", ""}};
    first.vAssignItems = {{"carol@example.com", "open", "", ""}};
    Write(account, 100, {first, Task("id1", "20240101")});
    Write(account, 200, {Task("id1", "", "second")});
    {
        // A write that is not committed counts no revision.
        auto w = m_storage->BeginWrite(account, 300);
        // `w` ends with this block without Commit, so the "lost" put is discarded and must not
        // count.
        ASSERT_TRUE(w.ok());
        ASSERT_TRUE(w.value()->PutTask(Task("id1", "", "lost")).ok());
    }

    auto w = m_storage->BeginWrite(account, 400);
    ASSERT_TRUE(w.ok());
    auto held = w.value()->ReadTask("id1", "");
    ASSERT_TRUE(held.ok()) << held.error().message;
    ASSERT_TRUE(held.value().has_value());
    // Revision 2 comes from the commits at 100 and 200; the discarded put at 300 adds nothing.
    EXPECT_EQ(held.value()->nRevision, 2);
    EXPECT_EQ(held.value()->record.sTitle, "second");
    auto occurrence = w.value()->ReadTask("id1", "20240101");
    ASSERT_TRUE(occurrence.ok() && occurrence.value().has_value());
    EXPECT_EQ(occurrence.value()->nRevision, 1);
    // A key that was never written is a successful read with an empty optional, not an error.
    auto missing = w.value()->ReadTask("id2", "");
    ASSERT_TRUE(missing.ok());
    EXPECT_FALSE(missing.value().has_value());

    // Putting inside the open write is visible at once: the revision becomes 3, and tags and
    // reminders keep their written order.
    ASSERT_TRUE(w.value()->PutTask(first).ok());
    auto again = w.value()->ReadTask("id1", "");
    ASSERT_TRUE(again.ok() && again.value().has_value());
    const StoredTask& t = *again.value();
    EXPECT_EQ(t.nRevision, 3);
    EXPECT_EQ(t.record.vTags, (std::vector<std::string>{"b", "a"}));
    ASSERT_EQ(t.vReminders.size(), 2u);
    EXPECT_EQ(t.vReminders[0].sMode, "popup");
    EXPECT_EQ(t.vReminders[0].bSent, 1);
    EXPECT_EQ(t.vReminders[1].sView, "-1h");
    ASSERT_EQ(t.vAssignItems.size(), 1u);
    EXPECT_EQ(t.vAssignItems[0].sContact, "carol@example.com");
    ASSERT_TRUE(w.value()->Commit().ok());

    std::map<std::string, std::int64_t> revisions;
    // After the commit, every key is reported with its final revision; the occurrence written once
    // stays at 1.
    for (const StoredTask& read : Read(account, 0, 500).vTasks)
        revisions[read.record.sId + "/" + read.record.sRepeatNo] = read.nRevision;
    EXPECT_EQ(revisions, (std::map<std::string, std::int64_t>{{"id1/", 3}, {"id1/20240101", 1}}));
}

TEST_P(StorageContract, readsOnlyWhatWasStampedAtOrAfterTheGivenTime) {
    AccountId account = NewAccount("alice");
    Write(account, 100, {Task("old")});
    ChangeSet first = Read(account, 0, 150);
    // tServerTime is the `now` given to the read (150), and it serves as the mark for the next
    // incremental read.
    EXPECT_EQ(first.tServerTime, 150);
    Write(account, 200, {Task("new")});

    ChangeSet since = Read(account, first.tServerTime, 250);
    ASSERT_EQ(since.vTasks.size(), 1u);
    EXPECT_EQ(since.vTasks[0].record.sId, "new");
    EXPECT_EQ(since.tServerTime, 250);
    // "At or after": a change in the very second of the mark is sent again.
    EXPECT_EQ(Read(account, 200, 260).vTasks.size(), 1u);
    EXPECT_EQ(Read(account, 201, 260).vTasks.size(), 0u);
}

// Stamps for the account only move forward. The write at 400 gets 500, the read at 450 reports at
// least 500, and the write at 300 is stamped no lower than that read. An incremental read from
// that mark therefore still finds "c".
TEST_P(StorageContract, stampsNeverGoBackwardsWhenTheClockDoes) {
    AccountId account = NewAccount("alice");
    EXPECT_EQ(Write(account, 500, {Task("a")}), 500);
    // The clock stepped back: the stamp stays at the last one.
    EXPECT_EQ(Write(account, 400, {Task("b")}), 500);
    ChangeSet read = Read(account, 0, 450);
    EXPECT_GE(read.tServerTime, 500);
    // A write after a read is never stamped below the read's server time.
    EXPECT_GE(Write(account, 300, {Task("c")}), read.tServerTime);
    ChangeSet next = Read(account, read.tServerTime, 300);
    EXPECT_TRUE(std::any_of(next.vTasks.begin(), next.vTasks.end(),
                            [](const StoredTask& t) { return t.record.sId == "c"; }));
}

// Projects and contexts are keyed by name. The second put of "Home" in the same write replaces the
// first, so only its values are read back: completed 11, created 21, deleted 31 and position 4.
TEST_P(StorageContract, storesProjectsAndContextsByName) {
    AccountId account = NewAccount("alice");
    {
        auto w = m_storage->BeginWrite(account, 100);
        ASSERT_TRUE(w.ok());
        ASSERT_TRUE(w.value()->PutProject({"Home", 10, 20, 0, 3, ""}).ok());
        ASSERT_TRUE(w.value()->PutProject({"Home", 11, 21, 31, 4, ""}).ok());
        ASSERT_TRUE(w.value()->PutContext({"@desk", 22, 0, 5, ""}).ok());
        ASSERT_TRUE(w.value()->Commit().ok());
    }
    ChangeSet all = Read(account, 0, 101);
    ASSERT_EQ(all.vProjects.size(), 1u);
    EXPECT_EQ(all.vProjects[0].sName, "Home");
    EXPECT_EQ(all.vProjects[0].tCompleted, 11);
    EXPECT_EQ(all.vProjects[0].tCreated, 21);
    EXPECT_EQ(all.vProjects[0].tDeleted, 31);
    EXPECT_EQ(all.vProjects[0].nPosition, 4);
    ASSERT_EQ(all.vContexts.size(), 1u);
    EXPECT_EQ(all.vContexts[0].sName, "@desk");
    EXPECT_EQ(all.vContexts[0].tCreated, 22);
    EXPECT_EQ(all.vContexts[0].nPosition, 5);
}

// Ensure creates a missing record at the write's time, revives a deleted one with tDeleted reset
// to 0 while keeping its position, and leaves a live one untouched. Calling it twice for one tag
// still yields a single tag.
TEST_P(StorageContract, ensureCreatesMissingRecordsAndBringsBackDeletedOnes) {
    AccountId account = NewAccount("alice");
    {
        auto w = m_storage->BeginWrite(account, 100);
        ASSERT_TRUE(w.ok());
        ASSERT_TRUE(w.value()->PutProject({"Live", 0, 50, 0, 7, ""}).ok());
        ASSERT_TRUE(w.value()->PutProject({"Gone", 0, 50, 60, 8, ""}).ok());
        ASSERT_TRUE(w.value()->Commit().ok());
    }
    {
        auto w = m_storage->BeginWrite(account, 200);
        ASSERT_TRUE(w.ok());
        for (const char* name : {"Live", "Gone", "New"})
            ASSERT_TRUE(w.value()->EnsureProject(name).ok());
        ASSERT_TRUE(w.value()->EnsureContext("@home").ok());
        ASSERT_TRUE(w.value()->EnsureTag("urgent").ok());
        ASSERT_TRUE(w.value()->EnsureTag("urgent").ok());
        ASSERT_TRUE(w.value()->EnsureContact("carol@example.com").ok());
        ASSERT_TRUE(w.value()->Commit().ok());
    }
    // Reading from 200 leaves out the setup write stamped 100, so only what the Ensure calls
    // changed is returned.
    ChangeSet changed = Read(account, 200, 300);
    std::map<std::string, ProjectRecord> projects;
    for (const auto& p : changed.vProjects) projects[p.sName] = p;
    // An existing live project is left alone and so not sent again.
    EXPECT_EQ(projects.count("Live"), 0u);
    ASSERT_EQ(projects.count("Gone"), 1u);
    EXPECT_EQ(projects["Gone"].tDeleted, 0);
    EXPECT_EQ(projects["Gone"].nPosition, 8);
    ASSERT_EQ(projects.count("New"), 1u);
    EXPECT_EQ(projects["New"].tCreated, 200);
    ASSERT_EQ(changed.vContexts.size(), 1u);
    EXPECT_EQ(changed.vContexts[0].sName, "@home");
    ASSERT_EQ(changed.vTags.size(), 1u);
    EXPECT_EQ(changed.vTags[0].sName, "urgent");
    EXPECT_EQ(changed.vTags[0].tCreated, 200);
    ASSERT_EQ(changed.vContacts.size(), 1u);
    EXPECT_EQ(changed.vContacts[0].sEmail, "carol@example.com");
}

// The write is dropped at the end of the block without Commit; neither its task nor its tag may
// appear.
TEST_P(StorageContract, aWriteThatIsNotCommittedLeavesNothing) {
    AccountId account = NewAccount("alice");
    {
        auto w = m_storage->BeginWrite(account, 100);
        ASSERT_TRUE(w.ok());
        ASSERT_TRUE(w.value()->PutTask(Task("lost")).ok());
        ASSERT_TRUE(w.value()->EnsureTag("lost-tag").ok());
    }
    ChangeSet all = Read(account, 0, 200);
    EXPECT_TRUE(all.vTasks.empty());
    EXPECT_TRUE(all.vTags.empty());
}

// The same task id under two accounts is stored twice, and each account reads only its own title.
TEST_P(StorageContract, accountsNeverSeeEachOthersData) {
    AccountId alice = NewAccount("alice");
    AccountId bob = NewAccount("bob");
    Write(alice, 100, {Task("same-id", "", "alice's")});
    Write(bob, 100, {Task("same-id", "", "bob's")});
    ChangeSet a = Read(alice, 0, 200);
    ChangeSet b = Read(bob, 0, 200);
    ASSERT_EQ(a.vTasks.size(), 1u);
    ASSERT_EQ(b.vTasks.size(), 1u);
    EXPECT_EQ(a.vTasks[0].record.sTitle, "alice's");
    EXPECT_EQ(b.vTasks[0].record.sTitle, "bob's");
}

TEST_P(StorageContract, writingToAnUnknownAccountFails) {
    // 424242 is not an account this test created, so beginning a write for it must fail with
    // kNotFound.
    auto w = m_storage->BeginWrite(424242, 100);
    ASSERT_FALSE(w.ok());
    EXPECT_EQ(w.error().code, ErrorCode::kNotFound);
}

// Writers and a reader race on one account; the clock moves on every call,
// so a read that does not wait for a write in flight would let that write
// fall before its server time and be lost to every later read.
TEST_P(StorageContract, incrementalReadsMissNoWriteUnderConcurrency) {
    AccountId account = NewAccount("alice");
    // One clock is shared by all writers and the reader, and each call takes the next value, so
    // every BeginWrite and ReadChanges gets a distinct, rising time.
    std::atomic<UnixTime> clock{1000};
    constexpr int kWriters = 4;
    constexpr int kTasksEach = 40;
    std::atomic<int> writersLeft{kWriters};
    std::vector<std::thread> writers;
    std::atomic<int> failures{0};
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < kTasksEach; ++i) {
                // Failures inside the threads are counted, not asserted, and checked after the
                // join.
                auto write = m_storage->BeginWrite(account, ++clock);
                if (!write.ok()) {
                    ++failures;
                    continue;
                }
                StoredTask t = Task("w" + std::to_string(w) + "-" + std::to_string(i));
                if (!write.value()->PutTask(t).ok() || !write.value()->Commit().ok()) ++failures;
            }
            --writersLeft;
        });
    }
    std::set<std::string> seen;
    UnixTime mark = 0;
    bool last = false;
    while (!last) {
        // `last` is read before the read itself, so the final pass starts only after every writer
        // has finished and picks up the commits made since the previous pass.
        last = writersLeft.load() == 0;
        auto changes = m_storage->ReadChanges(account, mark, ++clock);
        ASSERT_TRUE(changes.ok()) << changes.error().message;
        for (const StoredTask& t : changes->vTasks) seen.insert(t.record.sId);
        // Since the mark is inclusive, tasks stamped at the mark are returned again; the set
        // absorbs these duplicates.
        mark = changes->tServerTime;
    }
    for (auto& t : writers) t.join();
    EXPECT_EQ(failures.load(), 0);
    // 4 writers times 40 tasks makes 160 distinct ids, and all of them must have been seen.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kWriters * kTasksEach));
}

// Each instance is named after its backend parameter string.
INSTANTIATE_TEST_SUITE_P(Backends, StorageContract, ::testing::ValuesIn(test::StorageBackends()),
                         [](const auto& param) { return param.param; });

}  // namespace
}  // namespace wexo::server
