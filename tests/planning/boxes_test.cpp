/*
 * Tests how tasks fall into planning boxes by attribute, start time and repeat mode, and how box
 * lists are built, sorted, counted and expanded into today's occurrences. A parameterized suite
 * checks InActiveBox for a single task under several zones and clocks. The BoxStoreTest fixture
 * fills a PlanningStore at 14:00 on 2024-05-15 in Asia/Shanghai, then compares ListBox, BoxLists,
 * ExpandToday and TodayCount. A BoxLists must be refreshed before its lists are read, and a
 * refresh that fails leaves the earlier lists in place. Later tests check that StoreGenerated
 * stores an occurrence exactly once, and that lists patched in place match lists rebuilt from
 * scratch.
 */
#include <gtest/gtest.h>

#include <future>
#include <random>
#include <thread>

#include "planning/boxes.h"
#include "planning/planning_result.h"
#include "planning_support.h"

using namespace wexo;
using namespace wexo::test;

namespace {

// A local wall-clock time. Hour and minute default to zero, so a case that gives only a date means
// midnight.
struct Moment {
    int y, m, d, h = 0, mi = 0;
};

// One membership row: the zone and clock to set, the task's attribute, an optional start, whether
// it repeats daily, and the boxes the task must land in, listed in enum order.
struct MembershipCase {
    const char* name;
    const char* zone;
    Moment now;
    const char* attribute;
    std::optional<Moment> start;
    bool repeating;
    std::vector<Box> boxes;
};

// Prints only the name, so gtest labels each instance by it.
std::ostream& operator<<(std::ostream& os, const MembershipCase& c) {
    return os << c.name;
}

class BoxMembership : public testing::TestWithParam<MembershipCase> {};

TEST_P(BoxMembership, shouldFollowTheAttributeAndTheStart) {
    const MembershipCase& c = GetParam();
    // The zone is in place before Local builds the clock and the start, so their wall-clock fields
    // are read in that zone.
    ScopedTimeZone tz(c.zone);
    ManualClock clock(Local(c.now.y, c.now.m, c.now.d, c.now.h, c.now.mi));
    ScopedClock scoped(clock);
    TaskRecord t = Task("t", c.attribute);
    // With no start in the case, tStartAt keeps the default set by Task.
    if (c.start) t.tStartAt = Local(c.start->y, c.start->m, c.start->d, c.start->h, c.start->mi);
    if (c.repeating) {
        t.sMode = "daily";
        t.nCycle = 1;
    }
    // Only tTomorrowStart is used below; it is the boundary between Today and Scheduled.
    PlanningDay day;
    ASSERT_EQ(PlanningDay::FromNow(day), WX_OK);
    std::vector<Box> boxes;
    // Boxes are tried in enum order up to WaitingFor, so the collected vector comes out in that
    // order and must match the case's list exactly.
    for (int box = 0; box <= static_cast<int>(Box::WaitingFor); ++box)
        if (InActiveBox(t, static_cast<Box>(box), day.tTomorrowStart))
            boxes.push_back(static_cast<Box>(box));
    EXPECT_EQ(boxes, c.boxes);
}

// Shows the boundary: a start at 23:59 today lands in Today, while 00:00 tomorrow lands in
// Scheduled. An inbox task with a start lands in no box, and so does a plan task with no start
// unless it repeats. The attribute "Plan" also matches no box.
const Moment kWednesday{2024, 5, 15, 14, 0};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Rules, BoxMembership,
    testing::Values(
        MembershipCase{"inbox", "UTC", kWednesday, "inbox", std::nullopt, false, {Box::Inbox}},
        MembershipCase{"inbox with a start", "UTC", kWednesday, "inbox", Moment{2024, 5, 15, 9}, false, {}},
        MembershipCase{"plan without start", "UTC", kWednesday, "plan", std::nullopt, false, {}},
        MembershipCase{"repeating plan without start", "UTC", kWednesday, "plan", std::nullopt, true, {Box::Scheduled}},
        MembershipCase{"today 23:59", "Asia/Shanghai", kWednesday, "plan", Moment{2024, 5, 15, 23, 59}, false, {Box::Today}},
        MembershipCase{"tomorrow 00:00", "Asia/Shanghai", kWednesday, "plan", Moment{2024, 5, 16, 0, 0}, false, {Box::Scheduled}},
        MembershipCase{"a week ago", "Asia/Kolkata", kWednesday, "plan", Moment{2024, 5, 8, 10}, false, {Box::Today}},
        MembershipCase{"repeating, started", "Asia/Kolkata", kWednesday, "plan", Moment{2024, 5, 14, 8}, true, {Box::Today, Box::Scheduled}},
        MembershipCase{"repeating, later", "UTC", kWednesday, "plan", Moment{2024, 6, 1, 8}, true, {Box::Scheduled}},
        MembershipCase{"next", "UTC", kWednesday, "next", Moment{2024, 5, 1, 8}, false, {Box::Next}},
        MembershipCase{"someday", "UTC", kWednesday, "noplan", std::nullopt, false, {Box::Someday}},
        MembershipCase{"waiting", "UTC", kWednesday, "waiting", std::nullopt, false, {Box::WaitingFor}},
        MembershipCase{"attribute case matters", "UTC", kWednesday, "Plan", Moment{2024, 5, 15, 9}, false, {}},
        // A 23-hour day: tomorrow begins 23 hours after today's midnight.
        MembershipCase{"spring forward, tomorrow 00:30", "America/New_York", {2024, 3, 10, 12}, "plan", Moment{2024, 3, 11, 0, 30}, false, {Box::Scheduled}},
        // A 25-hour day: 23:30 is still today.
        MembershipCase{"fall back, today 23:30", "America/New_York", {2024, 11, 3, 12}, "plan", Moment{2024, 11, 3, 23, 30}, false, {Box::Today}}));
// clang-format on

class BoxStoreTest : public testing::Test {
protected:
    // In Shanghai at this clock, "today" is May 15, so May 14 and earlier starts count as started.
    BoxStoreTest() : env("Asia/Shanghai") { env.clock.Set(Local(2024, 5, 15, 14, 0)); }

    // A zero end or creation time leaves the field unset, as a plain task has it. Returns the
    // store's pointer from env.Add.
    TaskRecord* AddPlanned(const std::string& id, UnixTime start, int priority = 0,
                           UnixTime end = 0, UnixTime created = 0) {
        TaskRecord t = Task(id, "plan");
        t.tStartAt = start;
        t.nPriority = priority;
        t.tEndAt = end;
        t.tCreated = created;
        return env.Add(t);
    }

    TaskRecord* AddDaily(const std::string& id, UnixTime start) {
        TaskRecord t = Task(id, "plan");
        t.sMode = "daily";
        t.nCycle = 1;
        t.tStartAt = start;
        return env.Add(t);
    }

    // The repeat number is appended so a stored occurrence, such as "daily" with "20240515", is
    // told apart from its repeating task.
    std::vector<std::string> Ids(const std::vector<TaskRecord*>& list) {
        std::vector<std::string> ids;
        for (const TaskRecord* t : list) ids.push_back(t->sId + t->sRepeatNo);
        return ids;
    }

    PlanningStore env;
};

// Expected order: higher priority first. Among equal priority, a deadline sorts before none and an
// earlier deadline first; then an earlier start, then earlier creation. Trace: "high" (3) leads;
// the three priority-2 tasks go May 18, May 20, then none. Among priority 0, "low-earlier-start"
// (May 14) precedes "low-later-start" even though it was created later (5 vs 4). The two equal
// starts then order by creation, 4 before 9.
TEST_F(BoxStoreTest, shouldSortPlannedBoxesByPriorityDeadlineStartAndCreation) {
    const UnixTime morning = Local(2024, 5, 15, 9);
    AddPlanned("no-deadline", morning, 2, 0, 1);
    AddPlanned("late-deadline", morning, 2, Local(2024, 5, 20), 1);
    AddPlanned("early-deadline", morning, 2, Local(2024, 5, 18), 1);
    AddPlanned("high", morning, 3, 0, 1);
    AddPlanned("low-earlier-start", Local(2024, 5, 14), 0, 0, 5);
    AddPlanned("low-later-start", morning, 0, 0, 4);
    AddPlanned("low-later-start-newer", morning, 0, 0, 9);
    std::vector<TaskRecord*> today;
    ASSERT_EQ(ListBox(*env.store, Box::Today, today), WX_OK);
    EXPECT_EQ(Ids(today), (std::vector<std::string>{"high", "early-deadline", "late-deadline",
                                                    "no-deadline", "low-earlier-start",
                                                    "low-later-start", "low-later-start-newer"}));
}

// Inbox sorts by creation and Completed and Trash by their own time stamps, newest first. Inbox:
// created 100, 200, 300, so inbox3 leads. Completed: done1 at 900, done2 at 800, done3 at 700.
// Trash: gone1 at 200, gone2 at 300, gone3 at 100, giving gone2, gone1, gone3.
TEST_F(BoxStoreTest, shouldSortInboxCompletedAndTrashNewestFirst) {
    for (int i = 1; i <= 3; ++i) {
        TaskRecord t = Task("inbox" + std::to_string(i), "inbox");
        t.tCreated = 100 * i;
        env.Add(t);
        TaskRecord done = Task("done" + std::to_string(i), "next");
        done.tCompleted = 1000 - 100 * i;
        env.Add(done);
        TaskRecord gone = Task("gone" + std::to_string(i), "next");
        gone.tTrashed = 100 * (i % 3 + 1);
        env.Add(gone);
    }
    BoxLists lists(*env.store);
    ASSERT_EQ(lists.Refresh(), WX_OK);
    EXPECT_EQ(Ids(lists.List(Box::Inbox)),
              (std::vector<std::string>{"inbox3", "inbox2", "inbox1"}));
    EXPECT_EQ(Ids(lists.List(Box::Completed)),
              (std::vector<std::string>{"done1", "done2", "done3"}));
    EXPECT_EQ(Ids(lists.List(Box::Trash)), (std::vector<std::string>{"gone2", "gone1", "gone3"}));
    EXPECT_EQ(lists.InboxCount(), 3u);
}

// A task that is both completed and trashed shows only in Trash, while deleted or archived tasks
// show in no box at all.
TEST_F(BoxStoreTest, shouldListCompletedAndTrashedTasksOnlyInTrashAndRemovedOnesNowhere) {
    TaskRecord both = Task("both", "next");
    both.tCompleted = 10;
    both.tTrashed = 20;
    env.Add(both);
    TaskRecord deleted = Task("deleted", "next");
    deleted.tDeleted = 10;
    env.Add(deleted);
    TaskRecord archived = Task("archived", "inbox");
    archived.tArchived = 10;
    env.Add(archived);
    BoxLists lists(*env.store);
    ASSERT_EQ(lists.Refresh(), WX_OK);
    EXPECT_EQ(Ids(lists.List(Box::Trash)), (std::vector<std::string>{"both"}));
    // The box index is streamed so a failure names the box that was not empty.
    for (int box = 0; box < kBoxCount; ++box) {
        if (box == static_cast<int>(Box::Trash)) continue;
        EXPECT_TRUE(lists.List(static_cast<Box>(box)).empty()) << box;
    }
}

// A daily task started May 1 at 08:00 counts in Today even though its May 15 occurrence is not
// stored yet.
TEST_F(BoxStoreTest, shouldCountAnOccurrenceNotYetStoredAndStopOnceItIsCompleted) {
    AddPlanned("ordinary", Local(2024, 5, 15, 9));
    AddDaily("daily", Local(2024, 5, 1, 8, 0));
    BoxLists lists(*env.store);
    ASSERT_EQ(lists.Refresh(), WX_OK);
    // Both have priority 0 and no deadline, so the earlier start (May 1) puts "daily" before
    // "ordinary".
    EXPECT_EQ(Ids(lists.List(Box::Today)), (std::vector<std::string>{"daily", "ordinary"}));
    EXPECT_EQ(lists.TodayCount(), 2u);

    // The occurrence takes the place of its repeating task.
    std::vector<TaskEntry> display;
    // ExpandToday replaces the repeating task with a generated entry whose repeat number is
    // today's date digits and whose start is today at the task's 08:00.
    ASSERT_EQ(ExpandToday(*env.store, lists.List(Box::Today), display), WX_OK);
    ASSERT_EQ(display.size(), 2u);
    ASSERT_TRUE(display[0].Generated());
    EXPECT_EQ(display[0].pTask->sId, "daily");
    EXPECT_EQ(display[0].pTask->sRepeatNo, "20240515");
    EXPECT_EQ(display[0].pTask->tStartAt, Local(2024, 5, 15, 8, 0));
    EXPECT_EQ(display[1].pTask->sId, "ordinary");
    EXPECT_FALSE(display[1].Generated());
    // Expansion alone writes nothing to the store.
    EXPECT_EQ(env.Find("daily", "20240515"), nullptr);

    // The user completes the occurrence: it is stored first.
    TaskEntry occurrence = display[0];
    // StoreGenerated writes the occurrence and turns the entry into an ordinary one that points at
    // the stored record.
    ASSERT_EQ(StoreGenerated(*env.store, occurrence), WX_OK);
    EXPECT_FALSE(occurrence.Generated());
    ASSERT_EQ(occurrence.pTask, env.Find("daily", "20240515"));
    EXPECT_EQ(occurrence.pTask->sStatusLog, "ADD");
    // Once the stored occurrence is completed, neither the count nor the expansion includes the
    // repeating task for today.
    ASSERT_EQ(env.store->CompleteTask("daily", "20240515", true, true), WX_OK);
    ASSERT_EQ(lists.Refresh(), WX_OK);
    EXPECT_EQ(lists.TodayCount(), 1u);
    ASSERT_EQ(ExpandToday(*env.store, lists.List(Box::Today), display), WX_OK);
    ASSERT_EQ(display.size(), 1u);
    EXPECT_EQ(display[0].pTask->sId, "ordinary");
}

// When today's occurrence is already stored, the repeating task and its occurrence together count
// once. Expansion shows the stored record instead of generating another.
TEST_F(BoxStoreTest, shouldCountAStoredOccurrenceAsAnOrdinaryTask) {
    AddDaily("daily", Local(2024, 5, 1, 8, 0));
    TaskRecord stored = Task("daily", "plan");
    stored.sRepeatNo = "20240515";
    stored.tStartAt = Local(2024, 5, 15, 8, 0);
    env.Add(stored);
    BoxLists lists(*env.store);
    ASSERT_EQ(lists.Refresh(), WX_OK);
    EXPECT_EQ(lists.TodayCount(), 1u);
    std::vector<TaskEntry> display;
    ASSERT_EQ(ExpandToday(*env.store, lists.List(Box::Today), display), WX_OK);
    ASSERT_EQ(display.size(), 1u);
    EXPECT_FALSE(display[0].Generated());
    EXPECT_EQ(display[0].pTask->sRepeatNo, "20240515");
}

// The off-day task repeats every 2 days from May 2, hitting May 14 and May 16 but not May 15. It
// is still listed in Today but is neither counted nor expanded.
TEST_F(BoxStoreTest, shouldNotExpandAssignedForwardedOrNonHittingRepeatingTasks) {
    TaskRecord assigned = Task("assigned", "plan");
    assigned.sMode = "daily";
    assigned.nCycle = 1;
    assigned.tStartAt = Local(2024, 5, 1, 8);
    AssignItem item{"bob@example.com", "", "assigned", ""};
    assigned.vAssignItems = {&item};
    env.Add(assigned);
    TaskRecord forwarded = Task("forwarded", "plan");
    forwarded.sMode = "daily";
    forwarded.nCycle = 1;
    forwarded.tStartAt = Local(2024, 5, 1, 8);
    forwarded.sForwordedBy = "carol";
    env.Add(forwarded);
    TaskRecord offDay = Task("off-day", "plan");
    offDay.sMode = "daily";
    offDay.nCycle = 2;
    offDay.tStartAt = Local(2024, 5, 2, 8);
    env.Add(offDay);

    BoxLists lists(*env.store);
    ASSERT_EQ(lists.Refresh(), WX_OK);
    EXPECT_EQ(lists.List(Box::Today).size(), 3u);
    // The count leaves out assigned tasks only; the display forwarded ones too.
    EXPECT_EQ(lists.TodayCount(), 1u);
    std::vector<TaskEntry> display;
    ASSERT_EQ(ExpandToday(*env.store, lists.List(Box::Today), display), WX_OK);
    EXPECT_TRUE(display.empty());
}

// While another thread holds the store's mutex, Refresh and ListBox return WX_S_STORE_BUSY instead
// of waiting, and they leave their outputs untouched.
TEST_F(BoxStoreTest, shouldKeepListsAndCountsWhileAnotherThreadHoldsTheLock) {
    AddPlanned("first", Local(2024, 5, 15, 9));
    TaskRecord inbox = Task("idea", "inbox");
    env.Add(inbox);
    BoxLists lists(*env.store);
    ASSERT_EQ(lists.Refresh(), WX_OK);
    // Taken before "second" and "idea2" are added, so a kept list can be told apart from a
    // refreshed one.
    const std::vector<TaskRecord*> before = lists.List(Box::Today);
    AddPlanned("second", Local(2024, 5, 15, 10));
    env.Add(Task("idea2", "inbox"));

    // The first promise makes the main thread wait until the lock is held; the second keeps the
    // holder blocked until both busy calls have run.
    std::promise<void> locked;
    std::promise<void> release;
    std::thread holder([&] {
        std::lock_guard lock(env.store->Mutex());
        locked.set_value();
        release.get_future().wait();
    });
    locked.get_future().wait();
    const WxResult busy = lists.Refresh();
    // A nullptr sentinel shows that ListBox did not clear or fill the vector.
    std::vector<TaskRecord*> list = {nullptr};
    const WxResult busyList = ListBox(*env.store, Box::Inbox, list);
    release.set_value();
    holder.join();

    EXPECT_EQ(busy, WX_S_STORE_BUSY);
    EXPECT_EQ(lists.List(Box::Today), before);
    // Counts of 1 are the values from the first refresh, before the additions.
    EXPECT_EQ(lists.InboxCount(), 1u);
    EXPECT_EQ(lists.TodayCount(), 1u);
    EXPECT_EQ(busyList, WX_S_STORE_BUSY);
    EXPECT_EQ(list, std::vector<TaskRecord*>{nullptr});

    // With the lock released, the same BoxLists picks up both added tasks.
    ASSERT_EQ(lists.Refresh(), WX_OK);
    EXPECT_EQ(lists.List(Box::Today).size(), 2u);
    EXPECT_EQ(lists.InboxCount(), 2u);
    EXPECT_EQ(lists.TodayCount(), 2u);
}

// A repeating task whose tEndsOn cannot be converted makes Refresh fail with WX_E_TIME_CONVERT.
// With no earlier successful refresh, the lists and count stay empty.
TEST_F(BoxStoreTest, shouldKeepTheListsWhenADateCannotBeConverted) {
    AddPlanned("first", Local(2024, 5, 15, 9));
    TaskRecord broken = Task("broken", "plan");
    broken.sMode = "daily";
    broken.nCycle = 1;
    broken.tStartAt = Local(2024, 5, 1, 8);
    broken.tEndsOn = kUnconvertible;
    env.Add(broken);
    BoxLists lists(*env.store);
    EXPECT_EQ(lists.Refresh(), WX_E_TIME_CONVERT);
    EXPECT_TRUE(lists.List(Box::Today).empty());
    EXPECT_EQ(lists.TodayCount(), 0u);
}

// The occurrence is added to the store after expansion, so StoreGenerated finds a record already
// there.
TEST_F(BoxStoreTest, shouldNotAddAnOccurrenceTwice) {
    AddDaily("daily", Local(2024, 5, 1, 8, 0));
    std::vector<TaskRecord*> today;
    ASSERT_EQ(ListBox(*env.store, Box::Today, today), WX_OK);
    std::vector<TaskEntry> display;
    ASSERT_EQ(ExpandToday(*env.store, today, display), WX_OK);
    ASSERT_EQ(display.size(), 1u);
    // The same occurrence arrives from the service before the user acts.
    TaskRecord synced = display[0].pGenerated->Task();
    env.Add(synced);
    ASSERT_EQ(StoreGenerated(*env.store, display[0]), WX_OK);
    // The entry is pointed at the record already stored rather than at a new one.
    EXPECT_EQ(display[0].pTask, env.Find("daily", "20240515"));
    // Queries the task table directly, so a second row would show even if the in-memory store hid
    // it.
    const std::vector<SProperty> rows = SqlProbe(*env.store).Rows("SELECT * FROM task WHERE id = 'daily' AND repeat_no = '20240515';");
    EXPECT_EQ(rows.size(), 1u);
}

// 300 tasks mix every attribute, including "Plan" and an empty one, plus starts, repeats,
// priorities, deadlines, completion and trashing. The single-refresh lists must equal per-box
// ListBox results.
TEST_F(BoxStoreTest, shouldBuildTheSameListsInOneRefreshAsBoxByBox) {
    const char* attributes[] = {"inbox", "plan", "next", "noplan", "waiting", "Plan", ""};
    const UnixTime now = env.clock.Now();
    for (int i = 0; i < 300; ++i) {
        TaskRecord t = Task("t" + std::to_string(i), attributes[i % 7]);
        // Two in three tasks get a start of (i % 11 − 5) half-days from now, a range of −60 to +60
        // hours. For example, i = 1 gives −48 hours.
        if (i % 3) t.tStartAt = now + (i % 11 - 5) * 43200;
        if (i % 13 == 0) {
            t.sMode = "daily";
            t.nCycle = 1;
        }
        t.nPriority = i % 4;
        t.tCreated = i * 7 % 50;
        t.tEndAt = i % 5 ? 0 : now + i * 100;
        if (i % 17 == 0) t.tCompleted = i;
        if (i % 19 == 0) t.tTrashed = i;
        env.Add(t);
    }
    BoxLists lists(*env.store);
    ASSERT_EQ(lists.Refresh(), WX_OK);
    for (int box = 0; box < kBoxCount; ++box) {
        std::vector<TaskRecord*> single;
        ASSERT_EQ(ListBox(*env.store, static_cast<Box>(box), single), WX_OK);
        EXPECT_EQ(Ids(lists.List(static_cast<Box>(box))), Ids(single)) << "box " << box;
        // Inbox, Completed and the boxes after it sort by time stamps rather than PlanningLess, so
        // the ordering check is skipped for them.
        for (size_t k = 1; k < single.size(); ++k) {
            if (box == static_cast<int>(Box::Inbox) || box >= static_cast<int>(Box::Completed))
                continue;
            EXPECT_FALSE(PlanningLess(*single[k], *single[k - 1])) << "box " << box << " at " << k;
        }
    }
}

// Generated entries are keyed by the occurrence record from pGenerated and marked with an
// asterisk, so generated and stored occurrences compare as different.
std::vector<std::string> EntryKeys(const std::vector<TaskEntry>& entries) {
    std::vector<std::string> keys;
    for (const TaskEntry& e : entries) {
        const TaskRecord& t = e.Generated() ? e.pGenerated->Task() : *e.pTask;
        keys.push_back(t.sId + ":" + t.sRepeatNo + (e.Generated() ? "*" : ""));
    }
    return keys;
}

// Lists kept up to date in place must equal lists built from scratch after
// every kind of change, in batches small enough to be patched and large
// enough to be rebuilt, and across midnight.
TEST_F(BoxStoreTest, shouldKeepListsUpdatedInPlaceEqualToRebuiltOnes) {
    const char* attributes[] = {"inbox", "plan", "next", "noplan", "waiting"};
    // A fixed seed makes every run apply the same sequence of changes.
    std::mt19937 random(7);
    // Returns a uniform value from 0 to n − 1.
    const auto pick = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const UnixTime now = env.clock.Now();
    std::vector<std::string> ids;
    // Non-inbox tasks get a start two times in three, within ±48 hours in half-day steps. Plan
    // tasks always get a start, defaulting to now, and one in eight started tasks repeats daily.
    const auto addTask = [&] {
        TaskRecord t = Task("t" + std::to_string(ids.size()), attributes[pick(5)]);
        if (t.sAttribute != "inbox" && pick(3)) t.tStartAt = now + (pick(9) - 4) * 43200;
        if (t.sAttribute == "plan" && !t.tStartAt) t.tStartAt = now;
        if (t.tStartAt && pick(8) == 0) {
            t.sMode = "daily";
            t.nCycle = 1;
        }
        t.nPriority = pick(4);
        t.tCreated = pick(6);  // many ties: the key decides
        if (pick(3) == 0) t.tEndAt = now + pick(5) * 86400;
        env.Add(t);
        ids.push_back(t.sId);
    };
    // Applies one random change to a random existing task: edit priority and deadline, change
    // attribute, toggle completion, toggle trash, delete, store today's occurrence, or, for the
    // remaining pick, add a new task.
    const auto change = [&] {
        const std::string id = ids[pick(static_cast<int>(ids.size()))];
        TaskRecord* t = env.Find(id);
        ASSERT_NE(t, nullptr);
        switch (pick(7)) {
            case 0: {
                TaskRecord edit = *t;
                edit.nPriority = pick(4);
                edit.tEndAt = pick(2) ? 0 : now + pick(5) * 86400;
                ASSERT_EQ(env.store->ModifyTask(edit, true), WX_OK);
                break;
            }
            case 1: {
                TaskRecord edit = *t;
                edit.sAttribute = attributes[pick(5)];
                // Only plan tasks keep a start, within ±2 whole days, since other boxes here need
                // none.
                edit.tStartAt = edit.sAttribute == "plan" ? now + (pick(5) - 2) * 86400 : 0;
                ASSERT_EQ(env.store->ModifyTask(edit, true), WX_OK);
                break;
            }
            case 2:
                // The last argument is true only while the task is not yet completed, so repeated
                // picks flip the state.
                ASSERT_EQ(env.store->CompleteTask(id, "", true, t->tCompleted == 0), WX_OK);
                break;
            case 3:
                ASSERT_EQ(env.store->TrashTask(id, "", true, t->tTrashed == 0), WX_OK);
                break;
            case 4:
                ASSERT_EQ(env.store->DeleteTask(id, "", true), WX_OK);
                break;
            case 5: {
                // Today's occurrence of a repeating task, stored: the Today count changes.
                if (t->sMode.empty()) break;
                // The occurrence copies the task, drops its mode and uses a fixed repeat number.
                // It is added only when not already stored, so no duplicate is ever added. The
                // repeat number stays 20240515 even after the clock has moved on.
                TaskRecord occurrence = *t;
                occurrence.sRepeatNo = "20240515";
                occurrence.sMode.clear();
                TaskRecord* stored = nullptr;
                if (env.store->FindTask(id, occurrence.sRepeatNo, stored) != WX_OK) {
                    ASSERT_EQ(env.store->AddTask(occurrence, true), WX_OK);
                }
                break;
            }
            default:
                addTask();
                break;
        }
    };
    for (int i = 0; i < 150; ++i) addTask();

    BoxLists kept(*env.store);
    ASSERT_EQ(kept.Refresh(), WX_OK);
    // Each round applies 271 changes across sixteen refreshes.
    const int batches[] = {1, 1, 2, 3, 1, 5, 8, 1, 200, 1, 2, 40, 1, 1, 3, 1};
    for (int round = 0; round < 3; ++round) {
        for (int batch : batches) {
            for (int k = 0; k < batch; ++k) change();
            // kept is refreshed after the changes, while fresh is built once with Rebuild; every
            // box and both counts must match.
            ASSERT_EQ(kept.Refresh(), WX_OK);
            BoxLists fresh(*env.store);
            ASSERT_EQ(fresh.Rebuild(), WX_OK);
            for (int box = 0; box < kBoxCount; ++box)
                ASSERT_EQ(Ids(kept.List(static_cast<Box>(box))), Ids(fresh.List(static_cast<Box>(box))))
                    << "round " << round << ", batch of " << batch << ", box " << box;
            ASSERT_EQ(kept.InboxCount(), fresh.InboxCount());
            ASSERT_EQ(kept.TodayCount(), fresh.TodayCount());
            // The member ExpandToday and TodayCount must agree with the free functions applied to
            // kept's Today list. The matching Generation shows kept has caught up with the store.
            std::vector<TaskEntry> expanded, planned;
            ASSERT_EQ(kept.ExpandToday(expanded), WX_OK);
            ASSERT_EQ(ExpandToday(*env.store, kept.List(Box::Today), planned), WX_OK);
            ASSERT_EQ(EntryKeys(expanded), EntryKeys(planned));
            std::size_t todayCount = 0;
            ASSERT_EQ(TodayCount(*env.store, kept.List(Box::Today), todayCount), WX_OK);
            ASSERT_EQ(kept.TodayCount(), todayCount);
            ASSERT_EQ(kept.Generation(), env.store->Generation());
        }
        // Advancing 86400 seconds before the next round tests the lists across midnight.
        env.clock.Set(env.clock.Now() + 86400);  // a new day: tomorrow's tasks are today's
    }
}

}  // namespace
