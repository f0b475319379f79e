#pragma once

#include <gtest/gtest.h>

#include "base/clock.h"
#include "store/task_store.h"
#include "testsupport/sql_probe.h"
#include "testsupport/temp_dir.h"

// A store on a fresh database in a temporary folder, with a clock that only
// moves when told.
class StoreTest : public testing::Test {
protected:
    static constexpr wexo::UnixTime kNow = 1700000000;

    StoreTest() : clock(kNow), scopedClock(clock) { Reopen(); }

    void Reopen() {
        store.reset();
        store = std::make_unique<TaskStore>(dir.Path());
        store->OpenDatabase();
        ASSERT_EQ(store->CreateSchema(), WX_OK) << store->LastError();
        ASSERT_EQ(store->LoadStore(), WX_OK) << store->LastError();
    }

    std::vector<SProperty> Rows(const std::string& sql) { return wexo::test::SqlProbe(*store).Rows(sql); }

    // Runs SQL behind the store's back (to break a table, say).
    bool Exec(const std::string& sql) { return wexo::test::SqlProbe(*store).Exec(sql); }

    SProperty TaskRow(const std::string& id, const std::string& repeatNo = "") {
        const std::vector<SProperty> rows = wexo::test::SqlProbe(*store).Rows(
            "SELECT * FROM task WHERE id = ? AND repeat_no = ?;", {id, repeatNo});
        EXPECT_EQ(rows.size(), 1u) << id << "/" << repeatNo;
        return rows.empty() ? SProperty{} : rows[0];
    }

    TaskRecord* Find(const std::string& id, const std::string& repeatNo = "") {
        TaskRecord* t = nullptr;
        store->FindTask(id, repeatNo, t);
        return t;
    }

    wexo::test::TempDir dir;
    wexo::ManualClock clock;
    wexo::ScopedClock scopedClock;
    std::unique_ptr<TaskStore> store;
};
