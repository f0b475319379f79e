/*
 * Builds the SQL text and parameter lists used to store and read task records, all driven by the
 * one ordered column array below. The column list, the update list, AppendTaskParams and
 * TaskFromRow all depend on that array's order: the Nth column name, the Nth appended value and
 * the field read at offset N must describe the same field. Adding, removing or moving a column
 * means changing all four together. The fragments are built once on first use, and Placeholders
 * supplies the numbered parameter markers that go with them.
 */
#include "task_rows.h"

#include <iterator>

namespace wexo::server::sql {

namespace {

// Order is the contract: index 0 and 1 are the key pair that TaskUpdateList skips, and TaskFromRow
// reads index N at offset c + N. With 28 names, TaskColumnCount returns 28 and TaskFromRow reads
// offsets c through c + 27.
constexpr const char* kColumns[] = {"id",
                                    "repeat_no",
                                    "title",
                                    "notes",
                                    "context",
                                    "project",
                                    "attribute",
                                    "forwarded_by",
                                    "all_day",
                                    "priority",
                                    "start_at",
                                    "end_at",
                                    "completed",
                                    "trashed",
                                    "archived",
                                    "deleted",
                                    "created",
                                    "updated",
                                    "hidden",
                                    "repeat_cycle",
                                    "repeat_ends_on",
                                    "repeat_mode",
                                    "repeat_date",
                                    "repeat_day",
                                    "repeat_month",
                                    "repeat_week",
                                    "assignment_autocomplete",
                                    "assignment_attribute"};

}  // namespace

const std::string& TaskColumnList() {
    // The lambda runs only on the first call, so later calls return the same cached string.
    static const std::string list = [] {
        std::string s;
        // The separator goes in front of every name except the first, so the result reads "id,
        // repeat_no, title, ..." with no leading or trailing comma.
        for (const char* column : kColumns) s += (s.empty() ? "" : ", ") + std::string(column);
        return s;
    }();
    return list;
}

int TaskColumnCount() {
    return static_cast<int>(std::size(kColumns));
}

const std::string& TaskUpdateList() {
    static const std::string list = [] {
        std::string s;
        // Starting at 2 leaves out id and repeat_no, so an upsert never rewrites the key pair of
        // the row it collides with.
        for (std::size_t i = 2; i < std::size(kColumns); ++i) {
            if (!s.empty()) s += ", ";
            // Each entry takes the value from the proposed row, for example "title =
            // excluded.title".
            s += std::string(kColumns[i]) + " = excluded." + kColumns[i];
        }
        return s;
    }();
    return list;
}

void AppendTaskParams(Params& p, const TaskRecord& t) {
    // The values must follow kColumns exactly. The flag and the two 32-bit numbers are widened to
    // std::int64_t, so every integer column is bound the same way.
    p.insert(p.end(), {t.sId,
                       t.sRepeatNo,
                       t.sTitle,
                       t.sNotes,
                       t.sContext,
                       t.sProject,
                       t.sAttribute,
                       t.sForwordedBy,
                       std::int64_t{t.bAllDay ? 1 : 0},
                       std::int64_t{t.nPriority},
                       t.tStartAt,
                       t.tEndAt,
                       t.tCompleted,
                       t.tTrashed,
                       t.tArchived,
                       t.tDeleted,
                       t.tCreated,
                       t.tUpdated,
                       t.tHidden,
                       std::int64_t{t.nCycle},
                       t.tEndsOn,
                       t.sMode,
                       t.sDate,
                       t.sDay,
                       t.sMonth,
                       t.sWeek,
                       t.sAssignmentAutocomplete,
                       t.sAssignmentAttribute});
}

// c is the index of the id column within the row, so a query may put other columns before the
// task's 28.
TaskRecord TaskFromRow(const Rows& r, std::size_t row, std::size_t c) {
    TaskRecord t;
    t.sId = r.Text(row, c + 0);
    t.sRepeatNo = r.Text(row, c + 1);
    t.sTitle = r.Text(row, c + 2);
    t.sNotes = r.Text(row, c + 3);
    t.sContext = r.Text(row, c + 4);
    t.sProject = r.Text(row, c + 5);
    t.sAttribute = r.Text(row, c + 6);
    t.sForwordedBy = r.Text(row, c + 7);
    // Any nonzero stored value reads as 1, so the flag is always 0 or 1.
    t.bAllDay = r.Int(row, c + 8) != 0 ? 1 : 0;
    // The stored integer is narrowed to 32 bits, matching the std::int64_t{t.nPriority} written on
    // the way in; nCycle below is narrowed the same way.
    t.nPriority = static_cast<std::int32_t>(r.Int(row, c + 9));
    t.tStartAt = r.Int(row, c + 10);
    t.tEndAt = r.Int(row, c + 11);
    t.tCompleted = r.Int(row, c + 12);
    t.tTrashed = r.Int(row, c + 13);
    t.tArchived = r.Int(row, c + 14);
    t.tDeleted = r.Int(row, c + 15);
    t.tCreated = r.Int(row, c + 16);
    t.tUpdated = r.Int(row, c + 17);
    t.tHidden = r.Int(row, c + 18);
    t.nCycle = static_cast<std::int32_t>(r.Int(row, c + 19));
    t.tEndsOn = r.Int(row, c + 20);
    t.sMode = r.Text(row, c + 21);
    t.sDate = r.Text(row, c + 22);
    t.sDay = r.Text(row, c + 23);
    t.sMonth = r.Text(row, c + 24);
    t.sWeek = r.Text(row, c + 25);
    t.sAssignmentAutocomplete = r.Text(row, c + 26);
    t.sAssignmentAttribute = r.Text(row, c + 27);
    return t;
}

// A correlated subquery matched on account, task id and repeat number. When no task_revisions row
// matches, it yields NULL.
const std::string& TaskRevisionColumn() {
    static const std::string column =
        "(SELECT r.revision FROM task_revisions r WHERE r.account_id = tasks.account_id AND "
        "r.task_id = tasks.id AND r.repeat_no = tasks.repeat_no)";
    return column;
}

// Numbering starts at `first`, so several records can share one statement: Placeholders(29, 3)
// gives "$29, $30, $31". A count of 0 or less gives an empty string.
std::string Placeholders(int first, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        if (i) s += ", ";
        s += "$" + std::to_string(first + i);
    }
    return s;
}

}  // namespace wexo::server::sql
