#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "base/clock.h"
#include "lang/language_table.h"
#include "planning/local_time.h"
#include "store/task_store.h"
#include "testsupport/sql_probe.h"
#include "testsupport/temp_dir.h"

namespace wexo::test {

// The zones every calendar rule is checked in.
inline const char* const kZones[] = {"UTC", "Asia/Shanghai", "America/New_York", "Asia/Kolkata"};

inline void UseEnglishTexts() {
    static const bool loaded = [] {
        LoadLanguageTableFromText(0, BuiltinLanguageText());
        return true;
    }();
    (void)loaded;
}

// A local date and time in the current zone (TZ).
inline UnixTime Local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    UnixTime t = 0;
    EXPECT_EQ(MakeLocalTime(year, month, day, hour, minute, second, t), WX_OK);
    return t;
}

// Far beyond the years the C library's local time can hold.
inline constexpr UnixTime kUnconvertible = 100'000'000'000'000'000LL;

inline TaskRecord Task(const std::string& id, const std::string& attribute) {
    TaskRecord t;
    t.sId = id;
    t.sTitle = id;
    t.sAttribute = attribute;
    return t;
}

// A store on a fresh database in a temporary folder, in a chosen time zone,
// with a clock that moves only when told.
class PlanningStore {
public:
    explicit PlanningStore(const std::string& zone = "UTC") : m_zone(zone), m_scopedClock(clock) {
        UseEnglishTexts();
        store = std::make_unique<TaskStore>(m_dir.Path());
        store->OpenDatabase();
        // Durability is not under test here; fsyncs only slow the suite down.
        store->RelaxDurability();
        EXPECT_EQ(store->CreateSchema(), WX_OK) << store->LastError();
        EXPECT_EQ(store->LoadStore(), WX_OK) << store->LastError();
    }

    // Adds a task as the service's (keeps its id and times); returns the
    // stored record.
    TaskRecord* Add(TaskRecord task) {
        EXPECT_EQ(store->AddTask(task, false), WX_OK) << store->LastError();
        return Find(task.sId, task.sRepeatNo);
    }

    TaskRecord* Find(const std::string& id, const std::string& repeatNo = "") {
        TaskRecord* t = nullptr;
        store->FindTask(id, repeatNo, t);
        return t;
    }

private:
    ScopedTimeZone m_zone;
    TempDir m_dir;

public:
    ManualClock clock{0};

private:
    ScopedClock m_scopedClock;

public:
    std::unique_ptr<TaskStore> store;
};

}  // namespace wexo::test
