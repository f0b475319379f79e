// The three-way merge of a task changed here and at the service.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "sync/task_merge.h"

using namespace wexo;

namespace {

// The two times are 60 seconds apart; which side gets the later one decides every same-field
// conflict.
constexpr UnixTime kEarlier = 1700000000;
constexpr UnixTime kLater = kEarlier + 60;

// A task with its links held here.
struct Version {
    // The task's vReminders and vAssignItems hold raw pointers into the reminders and items
    // vectors below, which own the objects.
    TaskRecord task;
    std::vector<std::unique_ptr<ReminderRecord>> reminders;
    std::vector<std::unique_ptr<AssignItem>> items;

    // Base version: title, notes, attribute, priority, end time, two tags and one popup reminder
    // at 1799990000.
    Version() {
        task.sId = "T";
        task.sTitle = "title";
        task.sNotes = "notes";
        task.sAttribute = "next";
        task.nPriority = 1;
        task.tEndAt = 1800000000;
        task.vTags = {"home", "work"};
        AddReminder("popup", 1799990000);
    }
    // Copying task alone would copy pointers into other's vectors, so both pointer lists are
    // cleared and rebuilt from fresh copies; reminders keep their sent flag, while items keep only
    // the contact and get status "open".
    Version(const Version& other) : task(other.task) {
        task.vReminders.clear();
        task.vAssignItems.clear();
        for (const auto& r : other.reminders) AddReminder(r->sMode, r->tTime, r->bSent);
        for (const auto& i : other.items) AddItem(i->sContact);
    }
    // The reminder takes the task's id and repeat number as they are at the time of the call.
    void AddReminder(const std::string& mode, UnixTime time, int sent = 0) {
        reminders.push_back(std::make_unique<ReminderRecord>(
            ReminderRecord{mode, "absolute", time, sent, task.sId, task.sRepeatNo}));
        task.vReminders.push_back(reminders.back().get());
    }
    void AddItem(const std::string& contact) {
        // Items always get task id "T", the id every Version uses.
        items.push_back(std::make_unique<AssignItem>(AssignItem{contact, "open", "T", ""}));
        task.vAssignItems.push_back(items.back().get());
    }
    // Clears owners and pointers together so no pointer is left to a destroyed reminder.
    void RemoveReminders() {
        reminders.clear();
        task.vReminders.clear();
    }
};

struct MergeCase {
    const char* name;
    std::function<void(Version&)> local;   // changes made here
    std::function<void(Version&)> remote;  // changes made at the service
    // Decides which side gets kLater and which kEarlier.
    bool bLocalIsLater;
    std::function<void(const TaskRecord&)> check;
};

class MergeRules : public testing::TestWithParam<MergeCase> {};

// Keeps the reminders' order, so checks can tell where each merged reminder came from.
std::vector<UnixTime> ReminderTimes(const TaskRecord& t) {
    std::vector<UnixTime> times;
    for (const ReminderRecord* r : t.vReminders) times.push_back(r->tTime);
    return times;
}

}  // namespace

// Each case edits copies of one base on both sides, then merges local and remote against that
// base.
TEST_P(MergeRules, shouldTakeEachFieldFromTheSideThatChangedIt) {
    const MergeCase& c = GetParam();
    const Version base;
    Version local(base), remote(base);
    c.local(local);
    c.remote(remote);
    // Only the local side is marked as modified; the merged task must keep that mark.
    local.task.sStatusLog = "MOD";
    const UnixTime localTime = c.bLocalIsLater ? kLater : kEarlier;
    const UnixTime remoteTime = c.bLocalIsLater ? kEarlier : kLater;
    // The remote record carries its own update time; the local time goes to MergeTask only as the
    // pair's second member.
    remote.task.tUpdated = remoteTime;

    const WireTask merged =
        MergeTask({local.task, localTime}, &base.task, {remote.task, remoteTime});

    EXPECT_EQ(merged.task.sId, "T");
    EXPECT_EQ(merged.task.sStatusLog, "MOD");
    // Every merged reminder, whichever side it came from, must point back to task "T".
    for (const ReminderRecord* r : merged.task.vReminders) EXPECT_EQ(r->sTaskId, "T");
    c.check(merged.task);
    // The merge owns what it points at.
    for (const ReminderRecord* r : merged.task.vReminders)
        EXPECT_TRUE(std::any_of(merged.reminders.begin(), merged.reminders.end(),
                                [r](const auto& owned) { return owned.get() == r; }));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeRules,
    testing::Values(
        MergeCase{"DifferentFieldsBothKept", [](Version& v) { v.task.sTitle = "local title"; },
                  [](Version& v) { v.task.nPriority = 3; }, false,
                  [](const TaskRecord& m) {
                      // Local changed only the title and remote only the priority, so each side's
                      // change is kept whatever the times.
                      EXPECT_EQ(m.sTitle, "local title");
                      EXPECT_EQ(m.nPriority, 3);
                  }},
        MergeCase{"SameFieldLaterLocalEdit", [](Version& v) { v.task.sTitle = "local"; },
                  [](Version& v) { v.task.sTitle = "remote"; }, true,
                  [](const TaskRecord& m) { EXPECT_EQ(m.sTitle, "local"); }},
        MergeCase{"SameFieldLaterRemoteEdit", [](Version& v) { v.task.sTitle = "local"; },
                  [](Version& v) { v.task.sTitle = "remote"; }, false,
                  [](const TaskRecord& m) { EXPECT_EQ(m.sTitle, "remote"); }},
        MergeCase{"DeletionHoldsAgainstALaterEdit", [](Version& v) { v.task.tDeleted = kEarlier; },
                  [](Version& v) { v.task.sNotes = "edited later"; }, false,
                  [](const TaskRecord& m) {
                      // A deletion and an edit touch different fields, so the earlier local
                      // deletion stands beside the later remote note.
                      EXPECT_EQ(m.tDeleted, kEarlier);
                      EXPECT_EQ(m.sNotes, "edited later");
                  }},
        MergeCase{"RemoteCompletionAndLocalTrash", [](Version& v) { v.task.tTrashed = kLater; },
                  [](Version& v) { v.task.tCompleted = kEarlier; }, true,
                  [](const TaskRecord& m) {
                      // Trash and completion are separate fields, so the later trash and the
                      // earlier completion are both kept.
                      EXPECT_EQ(m.tTrashed, kLater);
                      EXPECT_EQ(m.tCompleted, kEarlier);
                  }},
        MergeCase{"TagsAsSets",
                  [](Version& v) {
                      // Base tags are home and work; here work is removed and local is added.
                      v.task.vTags = {"home", "local"};
                  },  // work removed
                  [](Version& v) {
                      v.task.vTags = {"work", "remote"};
                  },  // home removed
                  true,
                  [](const TaskRecord& m) {
                      // Each side's removal holds and each addition joins: home and work both go,
                      // leaving local then remote.
                      EXPECT_EQ(m.vTags, (std::vector<std::string>{"local", "remote"}));
                  }},
        MergeCase{"RemindersAsSetsFiredOnEitherSide",
                  [](Version& v) {
                      // Marks the base reminder as fired and adds a new one here.
                      v.task.vReminders[0]->bSent = 1;
                      v.AddReminder("email", 1799000000);
                  },
                  [](Version& v) { v.AddReminder("popup", 1798000000); }, false,
                  [](const TaskRecord& m) {
                      // Base reminder, then local's addition, then remote's; the fired flag from
                      // the earlier local side survives the later remote one.
                      EXPECT_EQ(ReminderTimes(m),
                                (std::vector<UnixTime>{1799990000, 1799000000, 1798000000}));
                      EXPECT_EQ(m.vReminders[0]->bSent, 1);
                  }},
        MergeCase{"ReminderRemovedOnOneSideGoes", [](Version& v) { v.RemoveReminders(); },
                  [](Version& v) { v.task.sTitle = "remote"; }, false,
                  [](const TaskRecord& m) {
                      // Removing the only reminder locally beats the untouched base copy on the
                      // remote side, and remote's title change is kept.
                      EXPECT_TRUE(m.vReminders.empty());
                      EXPECT_EQ(m.sTitle, "remote");
                  }},
        MergeCase{"RepeatRuleAsOneField",
                  [](Version& v) {
                      // The repeat rule moves as one unit: remote is later, so its whole rule wins
                      // and local's week list "1,3" is dropped, not mixed in.
                      v.task.sMode = "weekly";
                      v.task.sWeek = "1,3";
                  },
                  [](Version& v) {
                      v.task.sMode = "daily";
                      v.task.nCycle = 2;
                  },
                  false,
                  [](const TaskRecord& m) {
                      EXPECT_EQ(m.sMode, "daily");
                      EXPECT_EQ(m.nCycle, 2);
                      EXPECT_EQ(m.sWeek, "");
                  }},
        MergeCase{"AssignmentAsOneField", [](Version& v) { v.task.sNotes = "local"; },
                  [](Version& v) {
                      // Only remote touched the assignment, so its attribute and item are kept
                      // although local is later; local's note is kept too.
                      v.task.sAssignmentAttribute = "assign";
                      v.AddItem("ann@example.com");
                  },
                  true,
                  [](const TaskRecord& m) {
                      EXPECT_EQ(m.sNotes, "local");
                      EXPECT_EQ(m.sAssignmentAttribute, "assign");
                      ASSERT_EQ(m.vAssignItems.size(), 1u);
                      EXPECT_EQ(m.vAssignItems[0]->sContact, "ann@example.com");
                  }}),
    [](const testing::TestParamInfo<MergeCase>& param) { return std::string(param.param.name); });

// Both sides share one update time; on such a tie the local title is chosen.
TEST(MergeTask, shouldLetTheLocalEditStandForEditsInTheSameSecond) {
    const Version base;
    Version local(base), remote(base);
    local.task.sTitle = "local";
    remote.task.sTitle = "remote";
    EXPECT_EQ(MergeTask({local.task, kLater}, &base.task, {remote.task, kLater}).task.sTitle,
              "local");
}

// With no base nothing can be known to be unchanged, so every differing field comes from the later
// remote side.
TEST(MergeTask, shouldJoinSetsAndTakeTheLaterSideForEveryDifferenceWithoutABase) {
    Version local, remote;
    local.task.sTitle = "local";
    local.task.vTags = {"a"};
    remote.task.sTitle = "remote";
    remote.task.nPriority = 3;
    remote.task.vTags = {"b"};
    remote.AddReminder("email", 1);
    const TaskRecord merged =
        MergeTask({local.task, kEarlier}, nullptr, {remote.task, kLater}).task;
    EXPECT_EQ(merged.sTitle, "remote");
    EXPECT_EQ(merged.nPriority, 3);
    // Sets are joined without a base: tags a and b, and reminders hold the shared base popup once
    // plus remote's email one, two in all.
    EXPECT_EQ(merged.vTags, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(merged.vReminders.size(), 2u);
}

// Remote is unchanged from the base, so the merge equals the local task in content and takes the
// later update time.
TEST(MergeTask, shouldGiveTheLaterUpdateTimeAndChangeNothingWhenOnlyOneSideChanged) {
    const Version base;
    Version local(base);
    local.task.sTitle = "local";
    local.task.tUpdated = kLater;
    Version remote(base);
    remote.task.tUpdated = kEarlier;
    const WireTask merged = MergeTask({local.task, kLater}, &base.task, {remote.task, kEarlier});
    EXPECT_EQ(merged.task.tUpdated, kLater);
    EXPECT_TRUE(SameTaskContent(merged.task, local.task));
    EXPECT_FALSE(SameTaskContent(merged.task, remote.task));
}
