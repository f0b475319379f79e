/*
 * Checks how times travel as text. FormatWireTime writes the local clock of the current zone with
 * the numeric offset in force at that moment. ParseWireTime reads that text back to the same Unix
 * time whatever the reader's zone, treats text without an offset as UTC, and returns 0 for
 * malformed or out-of-range text. Unset times (0 or -1) travel as JSON null, and any non-string
 * JSON value reads as 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "testsupport/temp_dir.h"
#include "wire/wire_time.h"

using wexo::FormatWireTime;
using wexo::ParseWireTime;
using wexo::UnixTime;

namespace {

struct ZoneCase {
    const char* zone;
    UnixTime t;
    const char* text;
};

class WireTimeInZone : public testing::TestWithParam<ZoneCase> {};

TEST_P(WireTimeInZone, shouldWriteTheLocalClockWithTheOffsetInForceAndReadItBack) {
    const ZoneCase& c = GetParam();
    {
        wexo::test::ScopedTimeZone zone(c.zone);
        const Json::Value written = FormatWireTime(c.t);
        ASSERT_TRUE(written.isString());
        EXPECT_EQ(written.asString(), c.text);
        // The round trip is checked while the writer's zone is still set.
        EXPECT_EQ(ParseWireTime(written), c.t);
    }
    // The reader does not depend on the reader's own zone.
    wexo::test::ScopedTimeZone elsewhere("Pacific/Chatham");
    EXPECT_EQ(ParseWireTime(c.text), c.t);
}

// In Asia/Shanghai, 1300000000 is 07:06:40 UTC plus eight hours, so 15:06:40 +0800. The two New
// York instants 3600 s apart print the same clock time, and only their offsets tell them apart
// when read back.
INSTANTIATE_TEST_SUITE_P(
    Zones, WireTimeInZone,
    testing::Values(ZoneCase{"UTC", 1300000000, "2011-03-13 07:06:40 +0000"},
                    ZoneCase{"Asia/Shanghai", 1300000000, "2011-03-13 15:06:40 +0800"},
                    ZoneCase{"America/New_York", 1296000000, "2011-01-25 19:00:00 -0500"},
                    ZoneCase{"America/New_York", 1310000000, "2011-07-06 20:53:20 -0400"},
                    // Minutes after the spring change, and the hour that happens twice in autumn.
                    ZoneCase{"America/New_York", 1300000000, "2011-03-13 03:06:40 -0400"},
                    ZoneCase{"America/New_York", 1320557400, "2011-11-06 01:30:00 -0400"},
                    ZoneCase{"America/New_York", 1320561000, "2011-11-06 01:30:00 -0500"},
                    ZoneCase{"Asia/Kolkata", 1300000000, "2011-03-13 12:36:40 +0530"},
                    ZoneCase{"Asia/Kolkata", 1296000000, "2011-01-26 05:30:00 +0530"}));

struct ParseCase {
    const char* text;
    UnixTime t;
};

class WireTimeText : public testing::TestWithParam<ParseCase> {};

TEST_P(WireTimeText, shouldReadTheTextAsThisTime) {
    EXPECT_EQ(ParseWireTime(GetParam().text), GetParam().t) << GetParam().text;
}

// A text with an offset is converted back to UTC: 02:06:40 -0500 plus five hours is 07:06:40,
// which is 1300000000. Years before 1970 or past 9999, month 0 or 13, missing seconds, empty text
// and words all give 0; one second before the epoch gives 0, not -1.
INSTANTIATE_TEST_SUITE_P(
    Texts, WireTimeText,
    testing::Values(ParseCase{"2011-03-13 07:06:40", 1300000000},  // no zone: UTC
                    ParseCase{"2011-03-13 02:06:40 -0500", 1300000000},
                    ParseCase{"2011-03-13 03:36:40 -0330", 1300000000},
                    ParseCase{"2011-03-13 12:51:40 +0545", 1300000000},
                    ParseCase{"2012-02-29 00:00:00 +0000", 1330473600},
                    ParseCase{"2000-03-01 00:00:00 +0000", 951868800},
                    ParseCase{"2100-03-01 00:00:00 +0000", 4107542400},
                    ParseCase{"9999-12-31 23:59:59 +0000", 253402300799},
                    ParseCase{"1969-12-31 23:59:59 +0000", 0},
                    ParseCase{"10000-01-01 00:00:00 +0000", 0},
                    ParseCase{"2011-13-01 00:00:00 +0000", 0},
                    ParseCase{"2011-00-01 00:00:00 +0000", 0}, ParseCase{"2011-03-13 07:06", 0},
                    ParseCase{"", 0}, ParseCase{"yesterday", 0}));

TEST(WireTime, shouldTravelAsNullWhenNotSet) {
    EXPECT_TRUE(FormatWireTime(0).isNull());
    // Both 0 and -1 mean unset and are written as null.
    EXPECT_TRUE(FormatWireTime(-1).isNull());  // the store's NULL of the side lists
    EXPECT_EQ(ParseWireTime(Json::Value()), 0);
    EXPECT_EQ(ParseWireTime(Json::Value(1300000000)), 0);
    EXPECT_EQ(ParseWireTime(Json::Value(Json::objectValue)), 0);
}

}  // namespace
