/*
 * Reads records straight from a SQLite query through a column table for each record type. A table
 * maps column names to pointers to record members, grouped by how they read: text, 64-bit number
 * with its own NULL value, 32-bit number, and flag. ColumnsOf picks the table for a type. The
 * RowReader constructor resolves each name to an index once, and Read walks the same tables in the
 * same order at every row, so each index vector must stay in step with its span.
 */
#include "row_reader.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <span>

#include "base/encoding.h"

namespace {

// Where each column of a table goes in its record, and how it is read.
template <typename Record>
struct Columns {
    // A text column and the string member it fills.
    struct Text {
        const char* name;
        std::string Record::*field;
    };
    // A 64-bit column, its member, and the value written when the column is NULL or absent from
    // the result.
    struct Number {
        const char* name;
        std::int64_t Record::*field;
        std::int64_t ifNull;
    };
    struct SmallNumber {  // read as a 32-bit number; NULL: -1
        const char* name;
        std::int32_t Record::*field;
    };
    struct Flag {  // 1 unless NULL or "0"
        const char* name;
        int Record::*field;
    };
    // Whether texts are converted from the legacy code page; false for reminders and both link
    // records.
    bool bDecodeTexts;
    // One span for each kind of column; an empty span means the record has no column of that kind.
    std::span<const Text> texts;
    std::span<const Number> numbers;
    std::span<const SmallNumber> smallNumbers;
    std::span<const Flag> flags;
};

using TaskColumns = Columns<TaskRecord>;
constexpr TaskColumns::Text kTaskTexts[] = {
    {"attribute", &TaskRecord::sAttribute},
    {"context", &TaskRecord::sContext},
    {"forworded_by", &TaskRecord::sForwordedBy},
    {"id", &TaskRecord::sId},
    {"notes", &TaskRecord::sNotes},
    {"project", &TaskRecord::sProject},
    {"repeat_no", &TaskRecord::sRepeatNo},
    {"title", &TaskRecord::sTitle},
    {"status_log", &TaskRecord::sStatusLog},
    {"assignment_autocomplete", &TaskRecord::sAssignmentAutocomplete},
    {"assignment_attribute", &TaskRecord::sAssignmentAttribute},
    {"mode", &TaskRecord::sMode},
    {"month", &TaskRecord::sMonth},
    {"day", &TaskRecord::sDay},
    {"week", &TaskRecord::sWeek},
    {"date", &TaskRecord::sDate},
};
// Only ends_on keeps -1 for NULL, matching ReadTaskRow, which reads it with RowInt64 while the
// other times go through TaskTime.
constexpr TaskColumns::Number kTaskNumbers[] = {
    {"archived", &TaskRecord::tArchived, 0}, {"completed", &TaskRecord::tCompleted, 0},
    {"created", &TaskRecord::tCreated, 0},   {"deleted", &TaskRecord::tDeleted, 0},
    {"end_at", &TaskRecord::tEndAt, 0},      {"start_at", &TaskRecord::tStartAt, 0},
    {"trashed", &TaskRecord::tTrashed, 0},   {"updated", &TaskRecord::tUpdated, 0},
    {"hidden", &TaskRecord::tHidden, 0},     {"ends_on", &TaskRecord::tEndsOn, -1},
};
constexpr TaskColumns::SmallNumber kTaskSmallNumbers[] = {
    {"priority", &TaskRecord::nPriority},
    {"cycle", &TaskRecord::nCycle},
};
constexpr TaskColumns::Flag kTaskFlags[] = {{"all_day", &TaskRecord::bAllDay}};

using ProjectColumns = Columns<ProjectRecord>;
constexpr ProjectColumns::Text kProjectTexts[] = {{"name", &ProjectRecord::sName},
                                                  {"status_log", &ProjectRecord::sStatusLog}};
// Project, context, tag, contact and reminder numbers default to -1, as RowInt64 gives in their
// name-to-text readers.
constexpr ProjectColumns::Number kProjectNumbers[] = {
    {"completed", &ProjectRecord::tCompleted, -1},
    {"created", &ProjectRecord::tCreated, -1},
    {"deleted", &ProjectRecord::tDeleted, -1},
};
constexpr ProjectColumns::SmallNumber kProjectSmallNumbers[] = {
    {"position", &ProjectRecord::nPosition}};

using ContextColumns = Columns<ContextRecord>;
constexpr ContextColumns::Text kContextTexts[] = {{"name", &ContextRecord::sName},
                                                  {"status_log", &ContextRecord::sStatusLog}};
constexpr ContextColumns::Number kContextNumbers[] = {
    {"created", &ContextRecord::tCreated, -1},
    {"deleted", &ContextRecord::tDeleted, -1},
};
constexpr ContextColumns::SmallNumber kContextSmallNumbers[] = {
    {"position", &ContextRecord::nPosition}};

using TagColumns = Columns<TagRecord>;
constexpr TagColumns::Text kTagTexts[] = {{"name", &TagRecord::sName},
                                          {"status_log", &TagRecord::sStatusLog}};
constexpr TagColumns::Number kTagNumbers[] = {
    {"created", &TagRecord::tCreated, -1},
    {"deleted", &TagRecord::tDeleted, -1},
};
constexpr TagColumns::SmallNumber kTagSmallNumbers[] = {{"rank", &TagRecord::nRank}};

using ContactColumns = Columns<ContactRecord>;
constexpr ContactColumns::Text kContactTexts[] = {
    {"email", &ContactRecord::sEmail},          {"birthday", &ContactRecord::sBirthday},
    {"notes", &ContactRecord::sNotes},          {"name", &ContactRecord::sName},
    {"phone", &ContactRecord::sPhone},          {"status", &ContactRecord::sStatus},
    {"status_log", &ContactRecord::sStatusLog},
};
constexpr ContactColumns::Number kContactNumbers[] = {
    {"deleted", &ContactRecord::tDeleted, -1},
    {"created", &ContactRecord::tCreated, -1},
    {"updated", &ContactRecord::tUpdated, -1},
};

using ReminderColumns = Columns<ReminderRecord>;
constexpr ReminderColumns::Text kReminderTexts[] = {
    {"mode", &ReminderRecord::sMode},
    {"repeat_no", &ReminderRecord::sRepeatNo},
    {"taskid", &ReminderRecord::sTaskId},
    {"view", &ReminderRecord::sView},
};
constexpr ReminderColumns::Number kReminderNumbers[] = {{"time", &ReminderRecord::tTime, -1}};
constexpr ReminderColumns::Flag kReminderFlags[] = {{"send", &ReminderRecord::bSent}};

using AssignColumns = Columns<AssignItem>;
constexpr AssignColumns::Text kAssignTexts[] = {
    {"contact", &AssignItem::sContact},
    {"repeat_no", &AssignItem::sRepeatNo},
    {"status", &AssignItem::sStatus},
    {"taskid", &AssignItem::sTaskId},
};

using TaskTagColumns = Columns<TaskTagItem>;
constexpr TaskTagColumns::Text kTaskTagTexts[] = {
    {"tag", &TaskTagItem::sTag},
    {"repeat_no", &TaskTagItem::sRepeatNo},
    {"taskid", &TaskTagItem::sTaskId},
};

// Declared only; using a record type with no specialization below leaves an unresolved symbol at
// link time.
template <typename Record>
const Columns<Record>& ColumnsOf();

template <>
const Columns<TaskRecord>& ColumnsOf() {
    // Tasks convert their texts and use all four kinds of column.
    static constexpr TaskColumns columns{true, kTaskTexts, kTaskNumbers, kTaskSmallNumbers,
                                         kTaskFlags};
    return columns;
}
template <>
const Columns<ProjectRecord>& ColumnsOf() {
    static constexpr ProjectColumns columns{
        true, kProjectTexts, kProjectNumbers, kProjectSmallNumbers, {}};
    return columns;
}
template <>
const Columns<ContextRecord>& ColumnsOf() {
    static constexpr ContextColumns columns{
        true, kContextTexts, kContextNumbers, kContextSmallNumbers, {}};
    return columns;
}
template <>
const Columns<TagRecord>& ColumnsOf() {
    static constexpr TagColumns columns{true, kTagTexts, kTagNumbers, kTagSmallNumbers, {}};
    return columns;
}
template <>
const Columns<ContactRecord>& ColumnsOf() {
    // Contacts have no 32-bit numbers and no flags.
    static constexpr ContactColumns columns{true, kContactTexts, kContactNumbers, {}, {}};
    return columns;
}
template <>
const Columns<ReminderRecord>& ColumnsOf() {
    // Reminder texts are kept as stored; send is the only flag.
    static constexpr ReminderColumns columns{
        false, kReminderTexts, kReminderNumbers, {}, kReminderFlags};
    return columns;
}
template <>
const Columns<AssignItem>& ColumnsOf() {
    static constexpr AssignColumns columns{false, kAssignTexts, {}, {}, {}};
    return columns;
}
template <>
const Columns<TaskTagItem>& ColumnsOf() {
    static constexpr TaskTagColumns columns{false, kTaskTagTexts, {}, {}, {}};
    return columns;
}

// Returns one index per field, in table order, so indexes[i] belongs to fields[i]; the readers
// treat a negative index as a column the result lacks.
template <typename Field>
std::vector<int> Find(const CppSQLite3Query& query, std::span<const Field> fields) {
    std::vector<int> indexes;
    indexes.reserve(fields.size());
    for (const Field& field : fields) indexes.push_back(query.FindColumn(field.name));
    return indexes;
}

// The value rules below equal reading the column's text and converting it,
// as the name -> text readers do; an integer is taken as it is stored,
// which is the same number without the detour through its text.

// A column's value as the record readers see it: an integer is taken as
// it is stored, anything else but NULL as its text.
struct Cell {
    // The storage class reported by ColumnValue; it stays SQLITE_NULL when the column index is
    // negative.
    int type = SQLITE_NULL;
    // Meaningful only when type is SQLITE_INTEGER.
    std::int64_t number = 0;
    // The readers use this for every type except NULL and INTEGER.
    const char* text = nullptr;
};

// A negative column index skips the query entirely, so a missing column reads like SQL NULL.
Cell ReadCell(const CppSQLite3Query& query, int column) {
    Cell cell;
    if (column >= 0) cell.type = query.ColumnValue(column, cell.number, cell.text);
    return cell;
}

// Uses the column's text rather than a Cell, so integers arrive as their text. A missing column or
// a null text pointer clears out, so the field never keeps an earlier row's value.
void ReadText(const CppSQLite3Query& query, int column, const char* codePage, std::string& out) {
    const char* text = column < 0 ? nullptr : query.ColumnText(column);
    if (!text)
        out.clear();
    else if (codePage)
        out = wexo::LegacyToUtf8(text, codePage);
    else
        out.assign(text);
}

// Stored integers are taken as they are. Other values go through strtoll, so "12abc" gives 12 and
// "abc" gives 0.
std::int64_t ReadNumber(const CppSQLite3Query& query, int column, std::int64_t ifNull) {
    const Cell cell = ReadCell(query, column);
    switch (cell.type) {
        case SQLITE_NULL:
            return ifNull;
        case SQLITE_INTEGER:
            return cell.number;
        default:
            return std::strtoll(cell.text, nullptr, 10);
    }
}

// Like ReadNumber with -1 for NULL, then narrowed to 32 bits; a stored integer outside that range
// does not keep its value.
std::int32_t ReadSmallNumber(const CppSQLite3Query& query, int column) {
    const Cell cell = ReadCell(query, column);
    switch (cell.type) {
        case SQLITE_NULL:
            return -1;
        case SQLITE_INTEGER:
            return static_cast<std::int32_t>(cell.number);
        default:
            return static_cast<std::int32_t>(std::strtol(cell.text, nullptr, 10));
    }
}

// Integer 0 and text "0" are false, and anything else present is true; for example, text "00" and
// empty text both read true.
bool ReadFlag(const CppSQLite3Query& query, int column) {
    const Cell cell = ReadCell(query, column);
    switch (cell.type) {
        case SQLITE_NULL:
            return false;
        case SQLITE_INTEGER:
            return cell.number != 0;
        default:
            return std::strcmp(cell.text, "0") != 0;
    }
}

}  // namespace

// Resolves every column index once per query. The code page is dropped for record types whose
// table says not to decode, so Read never converts their texts.
template <typename Record>
RowReader<Record>::RowReader(const CppSQLite3Query& query, const char* legacyCodePage)
    : m_query(query),
      m_codePage(ColumnsOf<Record>().bDecodeTexts ? legacyCodePage : nullptr),
      m_texts(Find(query, ColumnsOf<Record>().texts)),
      m_numbers(Find(query, ColumnsOf<Record>().numbers)),
      m_smallNumbers(Find(query, ColumnsOf<Record>().smallNumbers)),
      m_flags(Find(query, ColumnsOf<Record>().flags)) {}

// Pairs m_texts[i] with columns.texts[i], and likewise for each other kind. This relies on the
// constructor having built each vector from the same span.
template <typename Record>
void RowReader<Record>::Read(Record& record) const {
    const Columns<Record>& columns = ColumnsOf<Record>();
    for (std::size_t i = 0; i < m_texts.size(); ++i)
        ReadText(m_query, m_texts[i], m_codePage, record.*columns.texts[i].field);
    for (std::size_t i = 0; i < m_numbers.size(); ++i)
        record.*columns.numbers[i].field =
            ReadNumber(m_query, m_numbers[i], columns.numbers[i].ifNull);
    for (std::size_t i = 0; i < m_smallNumbers.size(); ++i)
        record.*columns.smallNumbers[i].field = ReadSmallNumber(m_query, m_smallNumbers[i]);
    for (std::size_t i = 0; i < m_flags.size(); ++i)
        record.*columns.flags[i].field = ReadFlag(m_query, m_flags[i]) ? 1 : 0;
}

// Explicit instantiations for each record type that has a ColumnsOf specialization, matching the
// extern declarations in the header.
template class RowReader<TaskRecord>;
template class RowReader<ProjectRecord>;
template class RowReader<ContextRecord>;
template class RowReader<TagRecord>;
template class RowReader<ContactRecord>;
template class RowReader<ReminderRecord>;
template class RowReader<AssignItem>;
template class RowReader<TaskTagItem>;
