/*
 * Checks the small helpers behind the task store: the generator of new task ids, the defaults of a
 * fresh TaskRecord, and the readers that turn a database row (an SProperty of column name to text)
 * into records. The row tests pin down which absent columns read as 0 and which as -1, and which
 * columns an optional legacy encoding converts.
 */
#include <gtest/gtest.h>

#include <set>

#include "base/base64.h"
#include "store/records.h"

TEST(NewTaskId, shouldMakeA24CharacterVersion4GuidInBase64) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        std::string id;
        ASSERT_EQ(NewTaskId(id), 0);
        // Sixteen bytes encode in Base64 as five full 3-byte groups (20 characters) plus one
        // leftover byte, which takes 4 characters with two '=' pads, giving 24 in all.
        ASSERT_EQ(id.size(), 24u);
        EXPECT_EQ(id.substr(22), "==");
        const std::string bytes = wexo::Base64Decode(id);
        ASSERT_EQ(bytes.size(), 16u);
        EXPECT_EQ(static_cast<unsigned char>(bytes[7]) >> 4, 4);       // version
        EXPECT_EQ(static_cast<unsigned char>(bytes[8]) & 0xC0, 0x80);  // variant
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(TaskRecord, shouldStartAllDayWithEverythingElseEmpty) {
    TaskRecord t;
    EXPECT_EQ(t.bAllDay, 1);
    EXPECT_EQ(t.tEndsOn, 0);
    EXPECT_EQ(t.nPriority, 0);
    EXPECT_TRUE(t.sId.empty() && t.vTags.empty() && t.vReminders.empty());
}

TEST(RowReading, shouldApplyTheNullRulesOfTasks) {
    const SProperty row{{"id", "abc"}, {"title", "T"}, {"start_at", "100"}};
    TaskRecord t = ReadTaskRow(row);
    EXPECT_EQ(t.sId, "abc");
    EXPECT_EQ(t.tStartAt, 100);
    EXPECT_EQ(t.tCompleted, 0);
    EXPECT_EQ(t.tDeleted, 0);
    EXPECT_EQ(t.tHidden, 0);
    // An absent column reads as 0 for the completed, deleted and hidden times but as -1 for end
    // date, priority and cycle; all-day reads as 0 although a default record starts at 1.
    EXPECT_EQ(t.tEndsOn, -1);
    EXPECT_EQ(t.nPriority, -1);
    EXPECT_EQ(t.nCycle, -1);
    EXPECT_EQ(t.bAllDay, 0);
    EXPECT_EQ(t.sNotes, "");
}

TEST(RowReading, shouldReadFlagsAsFalseOnlyForAbsentOrZero) {
    EXPECT_FALSE(RowFlag({}, "f"));
    EXPECT_FALSE(RowFlag({{"f", "0"}}, "f"));
    EXPECT_TRUE(RowFlag({{"f", "1"}}, "f"));
    // A present but empty value counts as set; only a missing column or "0" reads false.
    EXPECT_TRUE(RowFlag({{"f", ""}}, "f"));
    EXPECT_EQ(ReadReminderRow({{"send", "1"}, {"time", "-600"}}).bSent, 1);
    EXPECT_EQ(ReadReminderRow({{"send", "1"}, {"time", "-600"}}).tTime, -600);
}

TEST(RowReading, shouldKeepMinusOneForNullTimesOfSideLists) {
    EXPECT_EQ(ReadProjectRow({{"name", "P"}}).tCreated, -1);
    EXPECT_EQ(ReadContextRow({{"name", "C"}}).nPosition, -1);
    EXPECT_EQ(ReadTagRow({{"name", "T"}}).tDeleted, -1);
    EXPECT_EQ(ReadContactRow({{"email", "a@b"}}).tUpdated, -1);
}

TEST(RowReading, shouldDecodeLegacyTextColumnsOnly) {
    const SProperty row{{"title", "\xC8\xCE\xCE\xF1"}, {"id", "x"}, {"created", "5"}};
    // With an encoding named, only the text column is converted from it, while the numeric created
    // column reads the same; without one, the title bytes pass through as stored.
    EXPECT_EQ(ReadTaskRow(row, "GBK").sTitle, "\xE4\xBB\xBB\xE5\x8A\xA1");
    EXPECT_EQ(ReadTaskRow(row, "GBK").tCreated, 5);
    EXPECT_EQ(ReadTaskRow(row).sTitle, "\xC8\xCE\xCE\xF1");
}
