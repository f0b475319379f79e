/*
 * Turns project, context, task, tag and contact records into JsonCpp objects for the sync wire,
 * with every time field going through FormatWireTime so that unset times become null. The WireForm
 * argument picks key names through NamesOf and, for tasks, decides whether empty nested blocks are
 * written: the Answer form writes every block, and the Request form leaves out or nulls the empty
 * ones. The three ...ToJson functions at the end fix the form to Request and serialize with
 * WriteBody.
 */
#include "wire/record_writers.h"

#include "wire/wire_time.h"

namespace wexo {

Json::Value ProjectToValue(const ProjectRecord& project, WireForm form) {
    Json::Value v(Json::objectValue);
    v["name"] = project.sName;
    v["completed"] = FormatWireTime(project.tCompleted);
    v["created"] = FormatWireTime(project.tCreated);
    v["deleted"] = FormatWireTime(project.tDeleted);
    // The position key is looked up per form, so the same field can go out under different names
    // in a request and in an answer.
    v[NamesOf(form).position] = project.nPosition;
    return v;
}

Json::Value ContextToValue(const ContextRecord& context, WireForm form) {
    Json::Value v(Json::objectValue);
    v["name"] = context.sName;
    v["created"] = FormatWireTime(context.tCreated);
    v["deleted"] = FormatWireTime(context.tDeleted);
    v[NamesOf(form).position] = context.nPosition;
    return v;
}

namespace {

// Repeat settings live as flat fields on the task; this gathers them into the nested object that
// TaskToValue writes under "repeater".
Json::Value RepeaterToValue(const TaskRecord& task) {
    Json::Value r(Json::objectValue);
    r["cycle"] = task.nCycle;
    r["ends_on"] = FormatWireTime(task.tEndsOn);
    r["mode"] = TextToJson(task.sMode);
    r["date"] = TextToJson(task.sDate);
    r["day"] = TextToJson(task.sDay);
    r["month"] = TextToJson(task.sMonth);
    r["week"] = TextToJson(task.sWeek);
    return r;
}

Json::Value AssignmentToValue(const TaskRecord& task) {
    Json::Value a(Json::objectValue);
    a["autocomplete"] = TextToJson(task.sAssignmentAutocomplete);
    a["attribute"] = TextToJson(task.sAssignmentAttribute);
    Json::Value items(Json::arrayValue);
    // Null entries in the item list are skipped rather than written as empty objects.
    for (const AssignItem* item : task.vAssignItems) {
        if (!item) continue;
        Json::Value i(Json::objectValue);
        i["contact"] = TextToJson(item->sContact);
        i["status"] = TextToJson(item->sStatus);
        items.append(std::move(i));
    }
    // With no usable items the key holds JSON null, not an empty array.
    a["items"] = items.empty() ? Json::Value() : std::move(items);
    return a;
}

Json::Value RemindersToValue(const TaskRecord& task, WireForm form) {
    Json::Value list(Json::arrayValue);
    for (const ReminderRecord* reminder : task.vReminders) {
        if (!reminder) continue;
        Json::Value r(Json::objectValue);
        r["mode"] = TextToJson(reminder->sMode);
        r["time"] = FormatWireTime(reminder->tTime);
        r["view"] = TextToJson(reminder->sView);
        // The sent flag goes out as the integer 1 or 0, under a key that depends on the form.
        r[NamesOf(form).reminderSent] = reminder->bSent ? 1 : 0;
        list.append(std::move(r));
    }
    return list;
}

Json::Value TagsToValue(const TaskRecord& task) {
    Json::Value tags(Json::arrayValue);
    for (const std::string& tag : task.vTags) tags.append(TextToJson(tag));
    return tags;
}

}  // namespace

Json::Value TaskToValue(const TaskRecord& task, WireForm form) {
    const bool answer = form == WireForm::Answer;
    Json::Value v(Json::objectValue);
    v["id"] = TextToJson(task.sId);
    v["repeat_no"] = TextToJson(task.sRepeatNo);
    v["title"] = TextToJson(task.sTitle);
    v["notes"] = TextToJson(task.sNotes);
    v["context"] = TextToJson(task.sContext);
    v["project"] = TextToJson(task.sProject);
    v["attribute"] = TextToJson(task.sAttribute);
    v[NamesOf(form).forwardedBy] = TextToJson(task.sForwordedBy);
    v["all_day"] = task.bAllDay ? 1 : 0;
    v["priority"] = task.nPriority;
    v["start_at"] = FormatWireTime(task.tStartAt);
    v["end_at"] = FormatWireTime(task.tEndAt);
    v["completed"] = FormatWireTime(task.tCompleted);
    v["trashed"] = FormatWireTime(task.tTrashed);
    v["archived"] = FormatWireTime(task.tArchived);
    v["deleted"] = FormatWireTime(task.tDeleted);
    v["created"] = FormatWireTime(task.tCreated);
    v["updated"] = FormatWireTime(task.tUpdated);
    v["hidden"] = FormatWireTime(task.tHidden);
    // In the Request form the optional blocks follow the task's own data: the repeater only with a
    // non-empty sMode, the assignment only with a non-empty sAssignmentAttribute, and reminders
    // only when at least one non-null reminder exists.
    if (answer || !task.sMode.empty()) v["repeater"] = RepeaterToValue(task);
    if (answer || !task.sAssignmentAttribute.empty()) v["assignment"] = AssignmentToValue(task);
    Json::Value reminders = RemindersToValue(task, form);
    if (answer || !reminders.empty()) v["reminders"] = std::move(reminders);
    Json::Value tags = TagsToValue(task);
    // Unlike the other blocks, empty tags in the Request form are still sent, as null rather than
    // left out.
    v["tags"] = answer || !tags.empty() ? std::move(tags) : Json::Value();
    return v;
}

Json::Value TagToValue(const TagRecord& tag) {
    Json::Value v(Json::objectValue);
    v["name"] = tag.sName;
    v["created"] = FormatWireTime(tag.tCreated);
    v["deleted"] = FormatWireTime(tag.tDeleted);
    v["rank"] = tag.nRank;
    return v;
}

Json::Value ContactToValue(const ContactRecord& contact) {
    Json::Value v(Json::objectValue);
    v["email"] = TextToJson(contact.sEmail);
    v["birthday"] = TextToJson(contact.sBirthday);
    v["notes"] = TextToJson(contact.sNotes);
    v["name"] = TextToJson(contact.sName);
    v["phone"] = TextToJson(contact.sPhone);
    v["status"] = TextToJson(contact.sStatus);
    v["created"] = FormatWireTime(contact.tCreated);
    v["deleted"] = FormatWireTime(contact.tDeleted);
    v["updated"] = FormatWireTime(contact.tUpdated);
    return v;
}

// Projects, contexts and tasks are serialized in the Request form only.
std::string ProjectToJson(const ProjectRecord& project) {
    return WriteBody(ProjectToValue(project, WireForm::Request));
}

std::string ContextToJson(const ContextRecord& context) {
    return WriteBody(ContextToValue(context, WireForm::Request));
}

std::string TaskToJson(const TaskRecord& task) {
    return WriteBody(TaskToValue(task, WireForm::Request));
}

}  // namespace wexo
