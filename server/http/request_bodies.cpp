/*
 * Checks the shape of JSON request bodies for projects, contexts and tasks before record readers
 * turn them into records. Each public Read*Body parses the body and requires a JSON object. It
 * then runs member checks through Check and WEXO_CHECK, grouped in CheckNamed or CheckTask, which
 * reject wrong types, NUL characters, invalid UTF-8 and unreadable times with kInvalid errors.
 * Only a body that passes goes to ReadProject, ReadContext or ReadTaskEntry in WireForm::Request.
 * ReadTaskBody also moves reminders and assignment items out of the task record into StoredTask's
 * own lists, and passes chosen text fields through CleanText.
 */
#include "server/request_bodies.h"

#include <json/value.h>

#include "base/encoding.h"
#include "wire/json_values.h"
#include "wire/record_readers.h"
#include "wire/wire_time.h"

namespace wexo::server {

namespace {

using Json::ValueType;

Error Invalid(std::string message) {
    return MakeError(ErrorCode::kInvalid, std::move(message));
}

// What a member may hold. Null is allowed wherever the format writes null
// for "nothing".
enum class Kind { kText, kKeyText, kInteger, kFlag, kTime, kObject, kArray };

bool HasNul(const std::string& s) {
    return s.find('\0') != std::string::npos;
}

// A missing member passes unless required is set, and null passes for every kind except kKeyText.
// Otherwise the value must match the kind: {"priority": "3"} fails as kInteger because a string is
// not an int, and kFlag takes a bool or an integer.
Result<void> Check(const Json::Value& object, const char* name, Kind kind, bool required = false) {
    const Json::Value* v = FindMember(object, name);
    // The name in double quotes, used in every error message so the client can see which member
    // failed.
    const std::string quoted = std::string("\"") + name + "\"";
    if (!v) {
        if (required) return Invalid("the member " + quoted + " is missing");
        return {};
    }
    if (v->isNull()) {
        if (kind == Kind::kKeyText) return Invalid(quoted + " must not be null");
        return {};
    }
    switch (kind) {
        case Kind::kText:
        case Kind::kKeyText:
            if (!v->isString()) return Invalid(quoted + " must be a text");
            if (HasNul(v->asString())) return Invalid(quoted + " must not hold a NUL character");
            if (kind == Kind::kKeyText && v->asString().empty())
                return Invalid(quoted + " must not be empty");
            return {};
        case Kind::kInteger:
            if (!v->isInt()) return Invalid(quoted + " must be a 32-bit integer");
            return {};
        case Kind::kFlag:
            if (!v->isBool() && !v->isInt())
                return Invalid(quoted + " must be 0, 1, true or false");
            return {};
        case Kind::kTime: {
            if (!v->isString()) return Invalid(quoted + " must be a time text or null");
            const std::string text = v->asString();
            // An empty text stands for "no time" and passes. Any other text passes only if
            // ParseWireTime gives something other than 0.
            if (!text.empty() && ParseWireTime(text) == 0)
                return Invalid(quoted + " is not a time of the form 2011-03-04 09:05:00 +0800");
            return {};
        }
        case Kind::kObject:
            if (!v->isObject()) return Invalid(quoted + " must be an object or null");
            return {};
        case Kind::kArray:
            if (!v->isArray()) return Invalid(quoted + " must be an array or null");
            return {};
    }
    return {};
}

// Returns the error from the enclosing function, so it can be used only in functions whose result
// can be built from an Error. The do/while(false) makes it a single statement, so it works as the
// body of an unbraced if or for.
#define WEXO_CHECK(...)                                                          \
    do {                                                                         \
        if (auto checked = Check(__VA_ARGS__); !checked) return checked.error(); \
    } while (false)

// A body that parses but is not an object, such as "[]" or "3", gets its own message.
Result<Json::Value> ParseObject(std::string_view body) {
    Json::Value value;
    if (!ParseJson(body, value)) return Invalid("the body is not JSON");
    if (!value.isObject()) return Invalid("the body is not a JSON object");
    return value;
}

Result<void> CheckTask(const Json::Value& t) {
    WEXO_CHECK(t, "id", Kind::kKeyText, true);
    // This asString call cannot meet a non-text value, because the check above already required a
    // non-null, non-empty text.
    if (!IsValidUtf8(t["id"].asString())) return Invalid("\"id\" is not valid UTF-8");
    // "repeat_no" is empty (null) for every task that is not one occurrence,
    // but a body always carries it.
    WEXO_CHECK(t, "repeat_no", Kind::kText, true);
    // repeat_no may be null, so the UTF-8 check runs only when it holds a text.
    if (t["repeat_no"].isString() && !IsValidUtf8(t["repeat_no"].asString()))
        return Invalid("\"repeat_no\" is not valid UTF-8");
    // These members are optional. Absent or null passes.
    for (const char* text : {"title", "notes", "context", "project", "attribute", "forworded_by"})
        WEXO_CHECK(t, text, Kind::kText);
    WEXO_CHECK(t, "all_day", Kind::kFlag);
    WEXO_CHECK(t, "priority", Kind::kInteger);
    for (const char* time : {"start_at", "end_at", "completed", "trashed", "archived", "deleted",
                             "created", "updated", "hidden"})
        WEXO_CHECK(t, time, Kind::kTime);

    WEXO_CHECK(t, "repeater", Kind::kObject);
    // t is const, so t["repeater"] adds no member. A missing or null repeater is not an object,
    // and its inner checks are skipped.
    if (t["repeater"].isObject()) {
        const Json::Value& r = t["repeater"];
        WEXO_CHECK(r, "cycle", Kind::kInteger);
        WEXO_CHECK(r, "ends_on", Kind::kTime);
        for (const char* text : {"mode", "date", "day", "month", "week"})
            WEXO_CHECK(r, text, Kind::kText);
    }
    WEXO_CHECK(t, "assignment", Kind::kObject);
    if (t["assignment"].isObject()) {
        const Json::Value& a = t["assignment"];
        WEXO_CHECK(a, "autocomplete", Kind::kText);
        WEXO_CHECK(a, "attribute", Kind::kText);
        WEXO_CHECK(a, "items", Kind::kArray);
        if (a["items"].isArray()) {
            // Each item must be an object. Its contact and status members are optional texts.
            for (const Json::Value& item : a["items"]) {
                if (!item.isObject()) return Invalid("an assignment item must be an object");
                WEXO_CHECK(item, "contact", Kind::kText);
                WEXO_CHECK(item, "status", Kind::kText);
            }
        }
    }
    WEXO_CHECK(t, "reminders", Kind::kArray);
    if (t["reminders"].isArray()) {
        for (const Json::Value& reminder : t["reminders"]) {
            if (!reminder.isObject()) return Invalid("a reminder must be an object");
            WEXO_CHECK(reminder, "mode", Kind::kText);
            WEXO_CHECK(reminder, "time", Kind::kTime);
            WEXO_CHECK(reminder, "view", Kind::kText);
            WEXO_CHECK(reminder, "send", Kind::kFlag);
        }
    }
    WEXO_CHECK(t, "tags", Kind::kArray);
    if (t["tags"].isArray()) {
        for (const Json::Value& tag : t["tags"]) {
            // Unlike members, a tag may not be null. Each entry must be a non-empty text without
            // NUL.
            if (!tag.isString() || tag.asString().empty())
                return Invalid("every tag must be a text that is not empty");
            if (HasNul(tag.asString())) return Invalid("a tag must not hold a NUL character");
        }
    }
    return {};
}

// Shared by projects and contexts. Only name is required, and it must be a non-empty text.
Result<void> CheckNamed(const Json::Value& v) {
    WEXO_CHECK(v, "name", Kind::kKeyText, true);
    WEXO_CHECK(v, "created", Kind::kTime);
    WEXO_CHECK(v, "deleted", Kind::kTime);
    WEXO_CHECK(v, "position", Kind::kInteger);
    return {};
}

// Replaces the text in place with what CleanText returns.
void Clean(std::string& text) {
    text = CleanText(std::move(text));
}

}  // namespace

Result<ProjectRecord> ReadProjectBody(std::string_view body) {
    auto value = ParseObject(body);
    if (!value) return value.error();
    if (auto r = CheckNamed(value.value()); !r) return r.error();
    // Projects also carry a completed time, which contexts do not.
    WEXO_CHECK(value.value(), "completed", Kind::kTime);
    return ReadProject(value.value(), WireForm::Request);
}

Result<ContextRecord> ReadContextBody(std::string_view body) {
    auto value = ParseObject(body);
    if (!value) return value.error();
    if (auto r = CheckNamed(value.value()); !r) return r.error();
    return ReadContext(value.value(), WireForm::Request);
}

Result<StoredTask> ReadTaskBody(std::string_view body) {
    auto value = ParseObject(body);
    if (!value) return value.error();
    if (auto r = CheckTask(value.value()); !r) return r.error();
    // Read onto a default TaskRecord, so any member the body leaves out keeps the record's
    // default.
    WireTask entry = ReadTaskEntry(value.value(), TaskRecord(), WireForm::Request);

    StoredTask task;
    task.record = entry.task;
    // The record's own lists are emptied so that reminders and items are held once, in
    // StoredTask's lists, which take copies from the entry.
    task.record.vReminders.clear();
    task.record.vAssignItems.clear();
    for (const auto& reminder : entry.reminders) task.vReminders.push_back(*reminder);
    for (const auto& item : entry.assignItems) task.vAssignItems.push_back(*item);

    TaskRecord& t = task.record;
    // Only these fields and the reminder and item texts below go through CleanText. Title, notes
    // and the other texts keep what was read.
    for (std::string* text :
         {&t.sAttribute, &t.sForwordedBy, &t.sMode, &t.sDate, &t.sDay, &t.sMonth, &t.sWeek,
          &t.sAssignmentAutocomplete, &t.sAssignmentAttribute})
        Clean(*text);
    for (ReminderRecord& r : task.vReminders) {
        Clean(r.sMode);
        Clean(r.sView);
    }
    for (AssignItem& item : task.vAssignItems) {
        Clean(item.sContact);
        Clean(item.sStatus);
    }
    return task;
}

}  // namespace wexo::server
