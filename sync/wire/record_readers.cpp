/*
 * Turns the entries of a sync answer, or a request body, into store records. SyncEntries and
 * IsSyncAnswer check the answer's shape. The readers for projects, contexts, tags and contacts
 * each fill a fresh record through the lookups of json_values, so every field gets a value.
 * ReadTaskEntry starts from a base record instead: it overwrites the plain fields. Then, for the
 * repeater, assignment, reminders and tags, it uses the form and the member's type to decide
 * between keeping the base's parts and replacing them. It owns every reminder and assignment item
 * it creates inside the returned WireTask.
 */
#include "wire/record_readers.h"

namespace wexo {

const Json::Value& SyncEntries(const Json::Value& answer, const char* collection) {
    // A static empty array lets every path return a reference, and that reference stays valid for
    // the life of the program.
    static const Json::Value kNoEntries(Json::arrayValue);
    const Json::Value* resources = FindMember(answer, "resources");
    if (!resources) return kNoEntries;
    // FindMember gives null when "resources" is not an object, so a "resources" of another type
    // also yields no entries.
    const Json::Value* list = FindMember(*resources, collection);
    if (!list) return kNoEntries;
    const Json::Value* entries = FindMember(*list, "entries");
    return entries && entries->isArray() ? *entries : kNoEntries;
}

UnixTime SyncServerTime(const Json::Value& answer) {
    return ReadTime(answer, "server_time");
}

std::int64_t ReadRevision(const Json::Value& entry) {
    const Json::Value* v = FindMember(entry, "revision");
    // A revision sent as text, for example "5", gives 0, the same as no revision.
    return v && v->isInt64() ? v->asInt64() : 0;
}

bool IsSyncAnswer(const Json::Value& answer) {
    const Json::Value* resources = FindMember(answer, "resources");
    // ParseWireTime yields 0 for a missing or malformed time, so such an answer is rejected even
    // when "resources" is an object.
    return resources && resources->isObject() && SyncServerTime(answer) > 0;
}

ProjectRecord ReadProject(const Json::Value& entry, WireForm form) {
    ProjectRecord p;
    p.sName = ReadCleanText(entry, "name");
    p.tCompleted = ReadTime(entry, "completed");
    p.tCreated = ReadTime(entry, "created");
    p.tDeleted = ReadTime(entry, "deleted");
    p.nPosition = ReadInt(entry, NamesOf(form).position);
    return p;
}

ContextRecord ReadContext(const Json::Value& entry, WireForm form) {
    ContextRecord c;
    c.sName = ReadCleanText(entry, "name");
    c.tCreated = ReadTime(entry, "created");
    c.tDeleted = ReadTime(entry, "deleted");
    c.nPosition = ReadInt(entry, NamesOf(form).position);
    return c;
}

TagRecord ReadTag(const Json::Value& entry) {
    TagRecord t;
    t.sName = ReadCleanText(entry, "name");
    t.tCreated = ReadTime(entry, "created");
    t.tDeleted = ReadTime(entry, "deleted");
    t.nRank = ReadInt(entry, "rank");
    return t;
}

ContactRecord ReadContact(const Json::Value& entry) {
    ContactRecord c;
    c.sEmail = ReadCleanText(entry, "email");
    // The birthday is kept as free text, not read as a wire time.
    c.sBirthday = ReadCleanText(entry, "birthday");
    c.sNotes = ReadCleanText(entry, "notes");
    c.sName = ReadCleanText(entry, "name");
    c.sPhone = ReadCleanText(entry, "phone");
    c.sStatus = ReadCleanText(entry, "status");
    c.tCreated = ReadTime(entry, "created");
    c.tDeleted = ReadTime(entry, "deleted");
    c.tUpdated = ReadTime(entry, "updated");
    return c;
}

namespace {

// A member that carries something: present and neither null nor of a type
// the format does not allow there.
const Json::Value* Carried(const Json::Value& entry, const char* name, Json::ValueType type) {
    // The type must match exactly: a "reminders" given as an object, or a "repeater" given as an
    // array, counts as not carried.
    const Json::Value* v = FindMember(entry, name);
    return v && v->type() == type ? v : nullptr;
}

void ReadRepeater(const Json::Value& r, TaskRecord& t) {
    // Every repeater field is assigned, so reading an empty object resets them all (cycle 0, mode
    // ""); this is how a request without a repeater clears the base's rule.
    t.nCycle = ReadInt(r, "cycle");
    t.tEndsOn = ReadTime(r, "ends_on");
    t.sMode = ReadText(r, "mode");
    t.sDate = ReadText(r, "date");
    t.sDay = ReadText(r, "day");
    t.sMonth = ReadText(r, "month");
    t.sWeek = ReadText(r, "week");
}

void ReadAssignment(const Json::Value& a, WireTask& out) {
    TaskRecord& t = out.task;
    t.sAssignmentAutocomplete = ReadText(a, "autocomplete");
    t.sAssignmentAttribute = ReadText(a, "attribute");
    const Json::Value* items = Carried(a, "items", Json::arrayValue);
    if (!items) return;
    for (const Json::Value& element : *items) {
        // Elements that are not objects are skipped, so [1, {"contact": "x"}] yields one item.
        if (!element.isObject()) continue;
        auto item = std::make_unique<AssignItem>();
        item->sContact = ReadText(element, "contact");
        item->sStatus = ReadText(element, "status");
        // The item takes the id and repeat number that ReadTaskEntry has already read from the
        // entry, so those two must be read before the lists.
        item->sTaskId = t.sId;
        item->sRepeatNo = t.sRepeatNo;
        // The task keeps the raw pointer and the WireTask keeps the owner; moving the unique_ptr
        // keeps the object's address, so the pointer stays valid.
        t.vAssignItems.push_back(item.get());
        out.assignItems.push_back(std::move(item));
    }
}

void ReadReminders(const Json::Value& list, WireForm form, WireTask& out) {
    TaskRecord& t = out.task;
    for (const Json::Value& element : list) {
        if (!element.isObject()) continue;
        auto reminder = std::make_unique<ReminderRecord>();
        // This follows JsonTruth, so "sent": "no" counts as sent because it is non-empty text.
        reminder->bSent = ReadFlag(element, NamesOf(form).reminderSent) ? 1 : 0;
        reminder->sMode = ReadText(element, "mode");
        reminder->sView = ReadText(element, "view");
        reminder->tTime = ReadTime(element, "time");
        reminder->sTaskId = t.sId;
        reminder->sRepeatNo = t.sRepeatNo;
        t.vReminders.push_back(reminder.get());
        out.reminders.push_back(std::move(reminder));
    }
}

void ReadTags(const Json::Value& list, TaskRecord& t) {
    for (const Json::Value& element : list) {
        if (!element.isString()) continue;
        // Elements that are not strings are dropped, and each tag has invalid UTF-8 replaced.
        t.vTags.push_back(CleanText(element.asString()));
    }
}

}  // namespace

WireTask ReadTaskEntry(const Json::Value& entry, const TaskRecord& base, WireForm form) {
    WireTask out;
    TaskRecord& t = out.task;
    // Copying the base copies its pointer lists as well; those pointers belong to the base's owner
    // and stay in t unless the steps below replace them.
    t = base;
    t.sId = ReadText(entry, "id");
    t.sRepeatNo = ReadText(entry, "repeat_no");
    t.sTitle = ReadCleanText(entry, "title");
    t.sNotes = ReadCleanText(entry, "notes");
    t.sContext = ReadCleanText(entry, "context");
    t.sProject = ReadCleanText(entry, "project");
    t.sAttribute = ReadText(entry, "attribute");
    t.sForwordedBy = ReadText(entry, NamesOf(form).forwardedBy);
    t.bAllDay = ReadFlag(entry, "all_day") ? 1 : 0;
    t.nPriority = ReadInt(entry, "priority");
    t.tArchived = ReadTime(entry, "archived");
    t.tCompleted = ReadTime(entry, "completed");
    t.tCreated = ReadTime(entry, "created");
    t.tDeleted = ReadTime(entry, "deleted");
    t.tEndAt = ReadTime(entry, "end_at");
    t.tStartAt = ReadTime(entry, "start_at");
    t.tTrashed = ReadTime(entry, "trashed");
    t.tUpdated = ReadTime(entry, "updated");
    t.tHidden = ReadTime(entry, "hidden");

    // A request carries the whole task, so there each part is replaced even when absent.
    const bool whole = form == WireForm::Request;
    static const Json::Value kEmptyObject(Json::objectValue);
    static const Json::Value kEmptyArray(Json::arrayValue);

    const Json::Value* repeater = Carried(entry, "repeater", Json::objectValue);
    if (repeater || whole) {
        out.bRepeater = true;
        // When the member is absent, the empty object is read in its place so the fields are still
        // reset.
        ReadRepeater(repeater ? *repeater : kEmptyObject, t);
    }
    const Json::Value* assignment = Carried(entry, "assignment", Json::objectValue);
    if (assignment || whole) {
        out.bAssignment = true;
        // Clearing first drops the base's pointers, which WireTask does not own; without it, the
        // new items would be appended after the base's.
        t.vAssignItems.clear();
        ReadAssignment(assignment ? *assignment : kEmptyObject, out);
    }
    const Json::Value* reminders = Carried(entry, "reminders", Json::arrayValue);
    if (reminders || whole) {
        out.bReminders = true;
        t.vReminders.clear();
        ReadReminders(reminders ? *reminders : kEmptyArray, form, out);
    }
    const Json::Value* tags = Carried(entry, "tags", Json::arrayValue);
    if (tags || whole) {
        out.bTags = true;
        t.vTags.clear();
        // As with the other lists, clearing first means a request without "tags" leaves the task
        // with none.
        ReadTags(tags ? *tags : kEmptyArray, t);
    }
    return out;
}

}  // namespace wexo
