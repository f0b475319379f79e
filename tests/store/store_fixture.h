#pragma once

#include <gtest/gtest.h>

#include "base/clock.h"
#include "store/task_store.h"
#include "testsupport/temp_dir.h"

// A store on a fresh database in a temporary folder, with a clock that only
// moves when told.
class StoreTest : public testing::Test {
protected:
    static constexpr wexo::UnixTime kNow = 1700000000;

    StoreTest() : clock(kNow), scopedClock(clock) { Reopen(); }

    void Reopen() {
        store.reset();
        g_bUtf8Text = 1;
        store = std::make_unique<TaskStore>(dir.Path());
        store->OpenDatabase();
        ASSERT_EQ(store->CreateSchema(), WX_OK) << store->LastError();
        ASSERT_EQ(store->LoadStore(), WX_OK) << store->LastError();
    }

    std::vector<SProperty> Rows(const std::string& sql) {
        std::vector<SProperty> rows;
        EXPECT_EQ(store->QueryRows(sql, rows), WX_OK) << store->LastError();
        return rows;
    }

    SProperty TaskRow(const std::string& id, const std::string& repeatNo = "") {
        std::vector<SProperty> rows;
        EXPECT_EQ(store->QueryRows("SELECT * FROM task WHERE id = ? AND repeat_no = ?;", {id, repeatNo}, rows),
                  WX_OK);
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
