#pragma once

#include <string>

#include "sql_session.h"
#include "store/records.h"

namespace wexo::server::sql {

// The task table's record columns, in the order of AppendTaskParams and
// TaskFromRow: "id, repeat_no, title, ...".
const std::string& TaskColumnList();
int TaskColumnCount();
// "title = excluded.title, ..." for every column but the two key columns.
const std::string& TaskUpdateList();

// Appends the record's values for kTaskColumns.
void AppendTaskParams(Params& params, const TaskRecord& task);

// Reads kTaskColumns starting at `first`.
TaskRecord TaskFromRow(const Rows& rows, std::size_t row, std::size_t first);

// The revision of the task of the row, as one more column of a query on
// "tasks" (NULL, read as 0, for a task stored before revisions were kept).
const std::string& TaskRevisionColumn();

// "$first, $first+1, ..." for `count` parameters.
std::string Placeholders(int first, int count);

}  // namespace wexo::server::sql
