#pragma once

#include <vector>

#include "store/cppsqlite3.h"
#include "store/records.h"

// Reads records straight from a query's current row. Each column is looked
// up by name once per query, then read by index at every row, with the
// rules of the readers in records.h: a column the result lacks or an SQL
// NULL reads as text "", flag false and number -1, task times as 0; the
// texts of tasks and side-list records are converted from the legacy code
// page when one is given, the texts of links never.
template <typename Record>
class RowReader {
public:
    RowReader(const CppSQLite3Query& query, const char* legacyCodePage);

    // Fills every field the record's rows carry; the other fields are left
    // as they are.
    void Read(Record& record) const;

private:
    const CppSQLite3Query& m_query;
    const char* m_codePage;
    // Column indexes (-1: not in the result), in the order of the record's
    // column table.
    std::vector<int> m_texts;
    std::vector<int> m_numbers;
    std::vector<int> m_smallNumbers;
    std::vector<int> m_flags;
};

extern template class RowReader<TaskRecord>;
extern template class RowReader<ProjectRecord>;
extern template class RowReader<ContextRecord>;
extern template class RowReader<TagRecord>;
extern template class RowReader<ContactRecord>;
extern template class RowReader<ReminderRecord>;
extern template class RowReader<AssignItem>;
extern template class RowReader<TaskTagItem>;
