/*
 * Makes new task ids and turns name-to-text rows (SProperty) into the task, side-list and link
 * records. The small Row* readers look a column up by name and map a missing column to empty text,
 * false or -1. The record readers call them field by field. TextReader carries the legacy code
 * page, so task, project, context, tag and contact texts are converted when a code page is given.
 * Reminder, assignment and task-tag texts are copied as stored.
 */
#include "store/records.h"

#include <cstdlib>

#include "base/base64.h"
#include "base/encoding.h"
#include "base/random.h"

// Fills id with 16 random bytes shaped as a version-4 GUID and Base64-encoded. A nonzero error
// from RandomBytes is returned as is, with id left unchanged. Success returns 0.
int NewTaskId(std::string& id) {
    unsigned char guid[16];
    if (int err = wexo::RandomBytes(guid, sizeof guid)) return err;
    // In memory order a GUID is Data1 (4 bytes, little-endian), Data2, Data3
    // (2 bytes each, little-endian), Data4 (8 bytes). The version sits in the
    // high nibble of Data3, the variant in the top bits of Data4[0].
    guid[7] = static_cast<unsigned char>((guid[7] & 0x0F) | 0x40);
    // Keeps the low six bits and forces the top two to 10; for example, 0xFF becomes 0xBF.
    guid[8] = static_cast<unsigned char>((guid[8] & 0x3F) | 0x80);
    id = wexo::Base64Encode(std::string_view(reinterpret_cast<const char*>(guid), sizeof guid));
    return 0;
}

std::string RowText(const SProperty& row, const char* column) {
    auto it = row.find(column);
    return it == row.end() ? std::string() : it->second;
}

// Any value that is present and not the text "0" counts as set, the empty string included.
bool RowFlag(const SProperty& row, const char* column) {
    auto it = row.find(column);
    return it != row.end() && it->second != "0";
}

// A missing column gives -1, text that does not start with a number gives 0 through strtol, and
// the cast narrows values beyond 32 bits.
std::int32_t RowInt32(const SProperty& row, const char* column) {
    auto it = row.find(column);
    if (it == row.end()) return -1;
    return static_cast<std::int32_t>(std::strtol(it->second.c_str(), nullptr, 10));
}

// Same lookup as the two-argument RowText, but the text is converted from legacyCodePage when one
// is passed; nullptr copies it as stored.
std::string RowText(const SProperty& row, const char* column, const char* legacyCodePage) {
    auto it = row.find(column);
    if (it == row.end()) return {};
    return legacyCodePage ? wexo::LegacyToUtf8(it->second, legacyCodePage) : it->second;
}

// A missing column gives -1; text that does not start with a number gives 0.
std::int64_t RowInt64(const SProperty& row, const char* column) {
    auto it = row.find(column);
    if (it == row.end()) return -1;
    return std::strtoll(it->second.c_str(), nullptr, 10);
}

namespace {

// Task times: NULL reads as 0 (tEndsOn excepted).
wexo::UnixTime TaskTime(const SProperty& row, const char* column) {
    // count is checked first because RowInt64 alone returns -1 for a missing column.
    return row.count(column) ? RowInt64(row, column) : 0;
}

// Binds one row and one code page so that each text field below reads with a single short call.
struct TextReader {
    const SProperty& row;
    const char* codePage;
    std::string operator()(const char* column) const { return RowText(row, column, codePage); }
};

}  // namespace

// Times default to 0 when their column is missing, except ends_on; priority and cycle default to
// -1; all_day becomes 1 or 0.
TaskRecord ReadTaskRow(const SProperty& row, const char* legacyCodePage) {
    const TextReader text{row, legacyCodePage};
    TaskRecord t;
    t.bAllDay = RowFlag(row, "all_day") ? 1 : 0;
    t.tArchived = TaskTime(row, "archived");
    t.sAttribute = text("attribute");
    t.tCompleted = TaskTime(row, "completed");
    t.sContext = text("context");
    t.tCreated = TaskTime(row, "created");
    t.tDeleted = TaskTime(row, "deleted");
    t.tEndAt = TaskTime(row, "end_at");
    t.sForwordedBy = text("forworded_by");
    t.sId = text("id");
    t.sNotes = text("notes");
    t.nPriority = RowInt32(row, "priority");
    t.sProject = text("project");
    t.sRepeatNo = text("repeat_no");
    t.tStartAt = TaskTime(row, "start_at");
    t.sTitle = text("title");
    t.tTrashed = TaskTime(row, "trashed");
    t.tUpdated = TaskTime(row, "updated");
    t.tHidden = TaskTime(row, "hidden");
    t.sStatusLog = text("status_log");
    t.sAssignmentAutocomplete = text("assignment_autocomplete");
    t.sAssignmentAttribute = text("assignment_attribute");
    t.nCycle = RowInt32(row, "cycle");
    t.sMode = text("mode");
    // Read with RowInt64 directly, so a missing ends_on stays -1 instead of the 0 the other task
    // times get.
    t.tEndsOn = RowInt64(row, "ends_on");
    t.sMonth = text("month");
    t.sDay = text("day");
    t.sWeek = text("week");
    t.sDate = text("date");
    return t;
}

// Unlike task times, project times read as -1 when their column is missing.
ProjectRecord ReadProjectRow(const SProperty& row, const char* legacyCodePage) {
    const TextReader text{row, legacyCodePage};
    ProjectRecord p;
    p.sName = text("name");
    p.tCompleted = RowInt64(row, "completed");
    p.tCreated = RowInt64(row, "created");
    p.tDeleted = RowInt64(row, "deleted");
    p.nPosition = RowInt32(row, "position");
    p.sStatusLog = text("status_log");
    return p;
}

ContextRecord ReadContextRow(const SProperty& row, const char* legacyCodePage) {
    const TextReader text{row, legacyCodePage};
    ContextRecord c;
    c.sName = text("name");
    c.tCreated = RowInt64(row, "created");
    c.tDeleted = RowInt64(row, "deleted");
    c.nPosition = RowInt32(row, "position");
    c.sStatusLog = text("status_log");
    return c;
}

TagRecord ReadTagRow(const SProperty& row, const char* legacyCodePage) {
    const TextReader text{row, legacyCodePage};
    TagRecord t;
    t.sName = text("name");
    t.nRank = RowInt32(row, "rank");
    t.tCreated = RowInt64(row, "created");
    t.tDeleted = RowInt64(row, "deleted");
    t.sStatusLog = text("status_log");
    return t;
}

ContactRecord ReadContactRow(const SProperty& row, const char* legacyCodePage) {
    const TextReader text{row, legacyCodePage};
    ContactRecord c;
    c.sEmail = text("email");
    c.sBirthday = text("birthday");
    c.sNotes = text("notes");
    c.sName = text("name");
    c.sPhone = text("phone");
    c.sStatus = text("status");
    c.tDeleted = RowInt64(row, "deleted");
    c.tCreated = RowInt64(row, "created");
    c.tUpdated = RowInt64(row, "updated");
    c.sStatusLog = text("status_log");
    return c;
}

// Reminder, assignment and task-tag texts are never converted from a code page.
ReminderRecord ReadReminderRow(const SProperty& row) {
    ReminderRecord r;
    r.sMode = RowText(row, "mode");
    r.sRepeatNo = RowText(row, "repeat_no");
    r.sTaskId = RowText(row, "taskid");
    r.sView = RowText(row, "view");
    r.tTime = RowInt64(row, "time");
    // The send column sets bSent; any present value but "0" marks the reminder as sent.
    r.bSent = RowFlag(row, "send") ? 1 : 0;
    return r;
}

AssignItem ReadAssignRow(const SProperty& row) {
    AssignItem a;
    a.sContact = RowText(row, "contact");
    a.sRepeatNo = RowText(row, "repeat_no");
    a.sStatus = RowText(row, "status");
    a.sTaskId = RowText(row, "taskid");
    return a;
}

TaskTagItem ReadTaskTagRow(const SProperty& row) {
    TaskTagItem t;
    t.sTag = RowText(row, "tag");
    t.sRepeatNo = RowText(row, "repeat_no");
    t.sTaskId = RowText(row, "taskid");
    return t;
}
