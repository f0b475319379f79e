/*
 * Tests text search over tasks. FoldForSearch normalises text, SearchQuery::Parse splits a query
 * into terms with optional field marks, and TaskSearch finds tasks and returns them grouped by
 * box. The Search fixture seeds tasks in several boxes, including deleted and archived tasks that
 * must not match. Found flattens the groups into one comparable string. Later tests change the
 * store after the index exists, to check that searches follow adds, edits, trashing, deletion and
 * reloads.
 */
#include <gtest/gtest.h>

#include "domain/search.h"
#include "planning_support.h"

using namespace wexo;
using namespace wexo::test;

namespace {

constexpr UnixTime kNow = 1715940000;  // Friday 2024-05-17 10:00 UTC

struct FoldCase {
    const char* text;
    const char* folded;
};

class Folding : public testing::TestWithParam<FoldCase> {};

TEST_P(Folding, shouldFoldCaseAccentsAndWidthButKeepChineseAsTyped) {
    EXPECT_EQ(FoldForSearch(GetParam().text), GetParam().folded);
}

// Folding lowercases, strips combining accents and maps full-width and compatibility forms to
// plain ones: ﬁ to fi, ① to 1, and the ideographic space to a normal space. Han characters are
// left as typed, so simplified and traditional text stay distinct. Invalid bytes pass through
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Texts, Folding,
    testing::Values(FoldCase{"Pay RENT", "pay rent"}, FoldCase{"Café Crème", "cafe creme"},
                    FoldCase{"ÀÉÎÕÜ Ñ Ç Å Ø", "aeiou n c a ø"},  // Ø has no decomposition
                    FoldCase{"Straße", "strasse"}, FoldCase{"ΑΘΗΝΑ Ἀθῆναι", "αθηνα αθηναι"},
                    FoldCase{"Москва Ёлка", "москва елка"}, FoldCase{"Tiếng Việt", "tieng viet"},
                    FoldCase{"ＡＢＣ１２３", "abc123"}, FoldCase{"e\xCC\x81t\xC3\xA9", "ete"},
                    FoldCase{"ﬁle ①", "file 1"}, FoldCase{"买牛奶 買牛奶", "买牛奶 買牛奶"},
                    FoldCase{"日本語　한국어", "日本語 한국어"},
                    FoldCase{"bad \xFF\xC3 bytes", "bad \xFF\xC3 bytes"}));

TEST(SearchQueryTest, shouldSplitWordsAndReadFieldMarksAndQuotes) {
    // Terms are lowercased. A leading #, @ or + selects the field and is dropped, and a quoted
    // phrase becomes one term that keeps its space. C++ stays an Any term because + marks a field
    // only at the start of a term. A lone # with nothing after it stays a plain term.
    const SearchQuery query = SearchQuery::Parse("  Rent #Bills @home +Work \"pay the\" C++ # ");
    ASSERT_EQ(query.vTerms.size(), 7u);
    EXPECT_EQ(query.vTerms[0].sText, "rent");
    EXPECT_EQ(query.vTerms[1].field, SearchQuery::Field::Tags);
    EXPECT_EQ(query.vTerms[1].sText, "bills");
    EXPECT_EQ(query.vTerms[2].field, SearchQuery::Field::Context);
    EXPECT_EQ(query.vTerms[3].field, SearchQuery::Field::Project);
    EXPECT_EQ(query.vTerms[4].sText, "pay the");
    EXPECT_EQ(query.vTerms[5].sText, "c++");
    EXPECT_EQ(query.vTerms[5].field, SearchQuery::Field::Any);
    EXPECT_EQ(query.vTerms[6].sText, "#");
    // A query of whitespace alone has no terms.
    EXPECT_TRUE(SearchQuery::Parse(" \t ").Empty());
}

class Search : public testing::Test {
protected:
    // Besides open tasks in several boxes, done is completed, binned is trashed, gone is deleted
    // and archived is archived. The expected results find done and binned in their boxes, but
    // never gone or archived. weekly carries a repeat rule, which the results place in Scheduled.
    Search() {
        env.clock.Set(kNow);
        TaskRecord rent = Task("rent", "next");
        rent.sTitle = "Pay RENT";
        rent.sNotes = "Transfer to Mr. Müller before the 3rd";
        rent.sProject = "Home";
        rent.vTags = {"bills", "monthly"};
        env.Add(rent);
        TaskRecord cafe = Task("cafe", "inbox");
        cafe.sTitle = "Café with Zoë";
        cafe.tCreated = kNow - 100;
        env.Add(cafe);
        TaskRecord milk = Task("milk", "plan");
        milk.sTitle = "买牛奶";
        milk.sContext = "@超市";
        milk.tStartAt = kNow - 3600;
        env.Add(milk);
        TaskRecord milkTw = Task("milk-tw", "noplan");
        milkTw.sTitle = "買牛奶";
        env.Add(milkTw);
        TaskRecord done = Task("done", "next");
        done.sTitle = "Pay the phone bill";
        done.tCompleted = kNow - 50;
        env.Add(done);
        TaskRecord binned = Task("binned", "next");
        binned.sTitle = "Pay for parking";
        binned.tTrashed = kNow - 40;
        env.Add(binned);
        TaskRecord gone = Task("gone", "next");
        gone.sTitle = "Pay the old rent";
        gone.tDeleted = kNow - 30;
        env.Add(gone);
        TaskRecord archived = Task("archived", "next");
        archived.sTitle = "Pay archived rent";
        archived.tCompleted = kNow - 3000;
        archived.tArchived = kNow - 20;
        env.Add(archived);
        TaskRecord weekly = Task("weekly", "plan");
        weekly.sTitle = "Water the plants";
        weekly.tStartAt = kNow - 86400 * 7;
        weekly.sMode = "weekly";
        weekly.nCycle = 1;
        weekly.sDay = "5";
        env.Add(weekly);
    }

    // "box: id, id | box: id" of what the search finds.
    std::string Found(const std::string& text) {
        // The store's mutex is held across Find and while the returned TaskRecord pointers are
        // read.
        std::lock_guard lock(env.store->Mutex());
        std::vector<SearchGroup> groups;
        EXPECT_EQ(search.Find(text, groups), WX_OK);
        std::string out;
        for (const SearchGroup& group : groups) {
            out += (out.empty() ? "" : " | ") + std::string(BoxTitle(group.box)) + ":";
            for (const TaskRecord* t : group.vTasks) out += " " + t->sId;
        }
        return out;
    }

    PlanningStore env{"UTC"};
    TaskSearch search{*env.store};
};

struct FindCase {
    const char* query;
    const char* found;
};

class SearchFinds : public Search, public testing::WithParamInterface<FindCase> {};

TEST_P(SearchFinds, shouldFindTasksInEveryBoxGroupedByBox) {
    EXPECT_EQ(Found(GetParam().query), GetParam().found) << GetParam().query;
}

// Plain terms match the title, notes, tags, project and context, so muller finds the notes of
// rent. A marked term searches only its field, so #home misses the Home project, and a partial
// term such as #bill finds the tag bills. Several terms must all match the same task, so "home
// parking" finds nothing. An empty query finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Queries, SearchFinds,
    testing::Values(
        // Case and accents, in the query and in the task.
        FindCase{"rent", "Next: rent"}, FindCase{"RENT", "Next: rent"},
        FindCase{"cafe", "Inbox: cafe"}, FindCase{"CAFÉ ZOE", "Inbox: cafe"},
        FindCase{"muller", "Next: rent"}, FindCase{"Müller", "Next: rent"},
        // Chinese as typed: simplified and traditional are different texts.
        FindCase{"牛奶", "Today: milk | Someday: milk-tw"}, FindCase{"买", "Today: milk"},
        FindCase{"買牛奶", "Someday: milk-tw"}, FindCase{"超市", "Today: milk"},
        // Tags, project and context, anywhere or by their mark.
        FindCase{"bills", "Next: rent"}, FindCase{"#bill", "Next: rent"}, FindCase{"#home", ""},
        FindCase{"+home", "Next: rent"}, FindCase{"@超市", "Today: milk"},
        FindCase{"home bills", "Next: rent"}, FindCase{"home parking", ""},
        // Every box but deleted and archived tasks; a repeating task in
        // Scheduled; completed and trashed tasks in their boxes.
        FindCase{"pay", "Next: rent | Completed: done | Trash: binned"},
        FindCase{"plants", "Scheduled: weekly"}, FindCase{"old rent", ""}, FindCase{"archived", ""},
        FindCase{"\"pay the\"", "Completed: done"}, FindCase{"", ""}));

// After each store change the same search reflects it at once. Trashing moves rent to Trash,
// deleting drops it, and an edited task is found only by the words of its new title.
TEST_F(Search, shouldFollowChangesAndNeverFindADeletedTask) {
    EXPECT_EQ(Found("rent"), "Next: rent");
    ASSERT_EQ(env.store->TrashTask("rent", "", true, true), WX_OK);
    EXPECT_EQ(Found("rent"), "Trash: rent");
    ASSERT_EQ(env.store->DeleteTask("rent", "", true), WX_OK);
    EXPECT_EQ(Found("rent"), "");

    TaskRecord cafe = *env.Find("cafe");
    cafe.sTitle = "Tea with Zoë";
    ASSERT_EQ(env.store->ModifyTask(cafe, true), WX_OK);
    EXPECT_EQ(Found("cafe"), "");
    EXPECT_EQ(Found("tea"), "Inbox: cafe");

    TaskRecord added = Task("", "next");
    added.sTitle = "Renew passport";
    added.vTags = {"Rent"};  // found by its tag
    // AddTask fills in the id, which the expected text reads back from added.sId.
    ASSERT_EQ(env.store->AddTask(added, true), WX_OK);
    EXPECT_EQ(Found("#rent"), "Next: " + added.sId);

    // A reload forgets every change one by one: the index is rebuilt.
    ASSERT_EQ(env.store->ReloadStore(), WX_OK);
    EXPECT_EQ(Found("rent"), "Next: " + added.sId);
    EXPECT_EQ(search.IndexedCount(), 7u);  // ten tasks, three of them deleted or archived
}

TEST_F(Search, shouldOrderEachBoxAsTheBoxDoes) {
    for (int i = 0; i < 3; ++i) {
        TaskRecord t = Task("n" + std::to_string(i), "next");
        t.sTitle = "Report " + std::to_string(i);
        t.nPriority = i;  // the highest first
        env.Add(t);
    }
    // Results follow the order the Next box uses, which the priorities here make visible, and not
    // the order in which the tasks were added.
    EXPECT_EQ(Found("report"), "Next: n2 n1 n0");
}

}  // namespace
