/*
 * Tests the store's side lists of projects, contexts, tags and contacts through the StoreTest
 * fixture, which opens a fresh database with a manual clock. The tests check which entries the
 * List calls offer and in what order, how a rename moves a project's key in memory and in the
 * table, which removals keep a row with a deletion time and which drop it, and how contact names
 * are looked up. The last test shows that ListProjects returns without waiting while another
 * thread holds the store's mutex.
 */
#include <thread>

#include "store_fixture.h"

namespace {

// Builds a project from name, completion time, a fixed 100 in the third field, deletion time,
// position 0 and a status log of "x", so tests can see that an add clears the mark.
std::unique_ptr<ProjectRecord> Project(const std::string& name, wexo::UnixTime completed = 0,
                                       wexo::UnixTime deleted = 0) {
    return std::make_unique<ProjectRecord>(ProjectRecord{name, completed, 100, deleted, 0, "x"});
}

template <typename Record>
std::vector<std::string> Names(const std::vector<Record*>& list) {
    std::vector<std::string> names;
    for (const Record* r : list) names.push_back(r->sName);
    return names;
}

}  // namespace

TEST_F(StoreTest, shouldOfferOnlyOpenProjectsAndLiveContextsButEveryTag) {
    ASSERT_EQ(store->AddProject(Project("beta")), WX_OK);
    ASSERT_EQ(store->AddProject(Project("Alpha")), WX_OK);
    ASSERT_EQ(store->AddProject(Project("done", 5)), WX_OK);
    ASSERT_EQ(store->AddProject(Project("gone", 0, 5)), WX_OK);
    ASSERT_EQ(store->AddContext(std::make_unique<ContextRecord>(ContextRecord{"@home", 1, 0, 0, ""})), WX_OK);
    ASSERT_EQ(store->AddContext(std::make_unique<ContextRecord>(ContextRecord{"@old", 1, 9, 0, ""})), WX_OK);
    ASSERT_EQ(store->AddTag(std::make_unique<TagRecord>(TagRecord{"urgent", 1, 1, 0, ""})), WX_OK);
    ASSERT_EQ(store->AddTag(std::make_unique<TagRecord>(TagRecord{"dropped", 2, 1, 9, ""})), WX_OK);

    std::vector<ProjectRecord*> projects;
    std::vector<ContextRecord*> contexts;
    std::vector<TagRecord*> tags;
    // Two of the four are offered: "done" has a completion time and "gone" a deletion time. The
    // rest come back in name order.
    EXPECT_EQ(store->ListProjects(projects), 2u);
    EXPECT_EQ(Names(projects), (std::vector<std::string>{"Alpha", "beta"}));
    // Only @home is offered, and @old differs from it only in its third field. Both tags are
    // offered although "dropped" carries a nonzero fourth field.
    EXPECT_EQ(store->ListContexts(contexts), 1u);
    EXPECT_EQ(store->ListTags(tags), 2u);
    EXPECT_EQ(Names(tags), (std::vector<std::string>{"dropped", "urgent"}));
    EXPECT_EQ(store->Projects().at("beta")->sStatusLog, "");  // adds clear the mark
}

TEST_F(StoreTest, shouldMoveARenamedProjectToItsNewKey) {
    ASSERT_EQ(store->AddProject(Project("old")), WX_OK);
    auto renamed = Project("new");
    renamed->nPosition = 3;
    // Updating under the old name replaces record and row and files the project under the new
    // record's name. A name the store doesn't hold gives WX_ERROR_NOT_FOUND.
    ASSERT_EQ(store->UpdateProject("old", std::move(renamed)), WX_OK);
    EXPECT_EQ(store->Projects().count("old"), 0u);
    ASSERT_EQ(store->Projects().count("new"), 1u);
    const auto rows = Rows("SELECT * FROM project;");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("name"), "new");
    EXPECT_EQ(rows[0].at("position"), "3");
    EXPECT_EQ(store->UpdateProject("never", Project("x")), WX_ERROR_NOT_FOUND);
}

TEST_F(StoreTest, shouldKeepARemovedContextsRowButDropDeletedProjectsTagsAndContacts) {
    ASSERT_EQ(store->AddContext(std::make_unique<ContextRecord>(ContextRecord{"@desk", 1, 0, 0, ""})), WX_OK);
    ASSERT_EQ(store->AddProject(Project("P")), WX_OK);
    ASSERT_EQ(store->AddTag(std::make_unique<TagRecord>(TagRecord{"t", 1, 1, 0, ""})), WX_OK);
    ASSERT_EQ(store->AddContact(std::make_unique<ContactRecord>(
                  ContactRecord{"a@b.c", "", "", "Ann", "", "", 0, 1, 1, ""})),
              WX_OK);
    // Advancing the clock by 30 makes the context's deletion time kNow + 30, a value no add wrote.
    clock.Advance(30);
    // RemoveContext keeps the context row and stamps its deleted column, while the three Delete
    // calls drop their rows outright.
    ASSERT_EQ(store->RemoveContext("@desk"), WX_OK);
    ASSERT_EQ(store->DeleteProject("P"), WX_OK);
    ASSERT_EQ(store->DeleteTag("t"), WX_OK);
    ASSERT_EQ(store->DeleteContact("a@b.c"), WX_OK);

    EXPECT_TRUE(store->Contexts().empty());
    const auto rows = Rows("SELECT * FROM context;");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("deleted"), std::to_string(kNow + 30));
    EXPECT_TRUE(Rows("SELECT * FROM project;").empty());
    EXPECT_TRUE(Rows("SELECT * FROM tag;").empty());
    EXPECT_TRUE(Rows("SELECT * FROM contact;").empty());

    // The reload brings the removed context back into Contexts(), but ListContexts leaves it out,
    // so the stamped deletion is what hides it.
    Reopen();  // loaded again, but not offered
    EXPECT_EQ(store->Contexts().size(), 1u);
    std::vector<ContextRecord*> contexts;
    EXPECT_EQ(store->ListContexts(contexts), 0u);
}

TEST_F(StoreTest, shouldNameOnlyKnownContactsWithANonEmptyName) {
    ASSERT_EQ(store->AddContact(std::make_unique<ContactRecord>(
                  ContactRecord{"ann@x.org", "", "", "Ann", "", "", 0, 1, 1, ""})),
              WX_OK);
    ASSERT_EQ(store->AddContact(std::make_unique<ContactRecord>(
                  ContactRecord{"anon@x.org", "", "", "", "", "", 0, 1, 1, ""})),
              WX_OK);
    std::string name;
    EXPECT_TRUE(store->ContactName("ann@x.org", name));
    EXPECT_EQ(name, "Ann");
    // An empty name and an address the store doesn't know both give false.
    EXPECT_FALSE(store->ContactName("anon@x.org", name));
    EXPECT_FALSE(store->ContactName("who@x.org", name));
}

TEST_F(StoreTest, shouldReadANullCreatedTimeAsMinusOne) {
    // Inserting only the name leaves created NULL, which the loader turns into -1.
    ASSERT_TRUE(Exec("INSERT INTO project (name) VALUES ('bare');"));
    Reopen();
    ASSERT_EQ(store->Projects().count("bare"), 1u);
    EXPECT_EQ(store->Projects().at("bare")->tCreated, -1);
}

TEST_F(StoreTest, shouldKeepTheCallersListWhileAnotherThreadHoldsTheLock) {
    ASSERT_EQ(store->AddProject(Project("P")), WX_OK);
    // The vector is seeded with one null entry so the test can see whether ListProjects wrote into
    // it.
    std::vector<ProjectRecord*> previous{nullptr};
    std::mutex m;
    std::condition_variable cv;
    bool held = false, release = false;
    // This thread holds the store's mutex until the main thread sets release. The handshake on m
    // ensures the mutex is already held before ListProjects runs.
    std::thread holder([&] {
        std::lock_guard storeLock(store->Mutex());
        std::unique_lock l(m);
        held = true;
        cv.notify_all();
        cv.wait(l, [&] { return release; });
    });
    {
        std::unique_lock l(m);
        cv.wait(l, [&] { return held; });
    }
    // Had ListProjects waited for the mutex, this would deadlock, because the holder lets go only
    // after this point. Instead it returns a count of 1 and leaves the caller's vector as it was.
    EXPECT_EQ(store->ListProjects(previous), 1u);
    EXPECT_EQ(previous[0], nullptr);
    {
        std::lock_guard l(m);
        release = true;
    }
    cv.notify_all();
    holder.join();
    std::vector<ProjectRecord*> fresh;
    // With the lock free again, a fresh vector is filled normally.
    EXPECT_EQ(store->ListProjects(fresh), 1u);
}
