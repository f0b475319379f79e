/*
 * Records local changes to tasks as undo entries and plays the latest entry back. The store calls
 * BeforeLocalChange and AfterLocalAdd, which snapshot a task the first time it is touched. Seal
 * compares each snapshot with the stored task field by field through Fields() and writes the
 * before and after values of the differing fields as one JSON entry with a kind, title, count and
 * box. Undo seals anything pending, writes back the before values of fields that still hold as the
 * entry left them, and removes the entry, all inside one ChangeAllOrNothing. m_bUndoing keeps
 * these restoring writes from being captured as a new change.
 */
#include "domain/undo.h"

#include <json/json.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <mutex>
#include <string_view>

#include "domain/box_actions.h"
#include "lang/language_table.h"
#include "planning/text_format.h"

namespace wexo {

namespace {

using Snapshot = UndoJournal::Snapshot;

// The fields a change can set and an undo gives back. Identity, the sync
// mark, the change time and the service's assignments are not among them.
struct Field {
    // The key under which the field appears in an entry's before and after objects.
    const char* sName;
    std::function<Json::Value(const Snapshot&)> get;
    std::function<void(Snapshot&, const Json::Value&)> set;
};

// Every numeric member passes through Int64 in JSON and is cast back to T on restore.
template <typename T>
Field NumberField(const char* name, T TaskRecord::*member) {
    return {name,
            [member](const Snapshot& s) {
                return Json::Value(static_cast<Json::Int64>(s.task.*member));
            },
            [member](Snapshot& s, const Json::Value& v) {
                s.task.*member = static_cast<T>(v.asInt64());
            }};
}

Field TextField(const char* name, std::string TaskRecord::*member) {
    return {name, [member](const Snapshot& s) { return Json::Value(s.task.*member); },
            [member](Snapshot& s, const Json::Value& v) { s.task.*member = v.asString(); }};
}

// Reminders are stored by value as mode, view, time and sent flag; their task id and repeat number
// are not stored.
Json::Value RemindersValue(const std::vector<ReminderRecord>& reminders) {
    Json::Value list(Json::arrayValue);
    for (const ReminderRecord& r : reminders) {
        Json::Value item(Json::objectValue);
        item["mode"] = r.sMode;
        item["view"] = r.sView;
        item["time"] = static_cast<Json::Int64>(r.tTime);
        item["sent"] = r.bSent != 0;
        list.append(item);
    }
    return list;
}

// A function-local static, built once on first use; Seal and Undo both walk this list.
const std::vector<Field>& Fields() {
    static const std::vector<Field> fields = {
        TextField("title", &TaskRecord::sTitle),
        TextField("notes", &TaskRecord::sNotes),
        TextField("attribute", &TaskRecord::sAttribute),
        NumberField("start_at", &TaskRecord::tStartAt),
        NumberField("end_at", &TaskRecord::tEndAt),
        NumberField("all_day", &TaskRecord::bAllDay),
        TextField("context", &TaskRecord::sContext),
        TextField("project", &TaskRecord::sProject),
        NumberField("priority", &TaskRecord::nPriority),
        NumberField("completed", &TaskRecord::tCompleted),
        NumberField("trashed", &TaskRecord::tTrashed),
        NumberField("archived", &TaskRecord::tArchived),
        NumberField("deleted", &TaskRecord::tDeleted),
        NumberField("created", &TaskRecord::tCreated),
        NumberField("hidden", &TaskRecord::tHidden),
        TextField("forworded_by", &TaskRecord::sForwordedBy),
        TextField("assignment_autocomplete", &TaskRecord::sAssignmentAutocomplete),
        TextField("assignment_attribute", &TaskRecord::sAssignmentAttribute),
        NumberField("cycle", &TaskRecord::nCycle),
        TextField("mode", &TaskRecord::sMode),
        NumberField("ends_on", &TaskRecord::tEndsOn),
        TextField("month", &TaskRecord::sMonth),
        TextField("day", &TaskRecord::sDay),
        TextField("week", &TaskRecord::sWeek),
        TextField("date", &TaskRecord::sDate),
        {"tags",
         [](const Snapshot& s) {
             Json::Value list(Json::arrayValue);
             for (const std::string& tag : s.task.vTags) list.append(tag);
             return list;
         },
         [](Snapshot& s, const Json::Value& v) {
             s.task.vTags.clear();
             for (const Json::Value& tag : v) s.task.vTags.push_back(tag.asString());
         }},
        {"reminders", [](const Snapshot& s) { return RemindersValue(s.reminders); },
         [](Snapshot& s, const Json::Value& v) {
             // Restored reminders take the task's current id and repeat number, since the entry
             // does not hold them.
             s.reminders.clear();
             for (const Json::Value& item : v) {
                 ReminderRecord r;
                 r.sMode = item["mode"].asString();
                 r.sView = item["view"].asString();
                 r.tTime = item["time"].asInt64();
                 r.bSent = item["sent"].asBool() ? 1 : 0;
                 r.sTaskId = s.task.sId;
                 r.sRepeatNo = s.task.sRepeatNo;
                 s.reminders.push_back(std::move(r));
             }
         }},
    };
    return fields;
}

// The times that say a task is completed, in the Trash, archived or
// deleted. The sync merge stamps some of them anew, so a change still holds
// when such a time is set (or not) as the change left it, whatever its value.
constexpr const char* kStateTimes[] = {"completed", "trashed", "archived", "deleted"};

// For the four state times only set versus unset matters. Example: completed is 5 in the entry and
// 9 now, so it still holds; 0 now does not. Other fields must equal the after value exactly.
bool StillHolds(std::string_view field, const Json::Value& current, const Json::Value& after) {
    for (const char* state : kStateTimes)
        if (field == state) return (current.asInt64() != 0) == (after.asInt64() != 0);
    return current == after;
}

// Copies the task and the reminders it points to, skipping null pointers, then drops the pointer
// list and the assignment items, so a snapshot holds no pointers into the store.
Snapshot SnapshotOf(const TaskRecord& task) {
    Snapshot s{task, {}};
    for (const ReminderRecord* r : task.vReminders)
        if (r) s.reminders.push_back(*r);
    s.task.vReminders.clear();
    s.task.vAssignItems.clear();
    return s;
}

// The box a task is shown in, from its fields: -1 when deleted, archived or
// in no box.
int BoxOfTask(const TaskRecord& t, const PlanningDay& day) {
    if (t.tDeleted || t.tArchived) return -1;
    if (t.tTrashed) return static_cast<int>(Box::Trash);
    if (t.tCompleted) return static_cast<int>(Box::Completed);
    if (!t.sMode.empty() && InActiveBox(t, Box::Scheduled, day.tTomorrowStart))
        return static_cast<int>(Box::Scheduled);
    for (int b = 0; b < static_cast<int>(Box::Completed); ++b)
        if (InActiveBox(t, static_cast<Box>(b), day.tTomorrowStart)) return b;
    return -1;
}

// Earlier checks win, so a change that both trashes and deletes is a Delete. Untrash and Reopen
// require the state time to be the only changed field. A change into a different shown box is a
// Move, and anything else is an Edit. box receives the task's box after the change.
UndoKind KindOf(const Snapshot& before, const Snapshot& after, const Json::Value& changed,
                const PlanningDay& day, int& box) {
    const TaskRecord& b = before.task;
    const TaskRecord& a = after.task;
    box = BoxOfTask(a, day);
    if (!b.tDeleted && a.tDeleted) return UndoKind::Delete;
    if (!b.tArchived && a.tArchived) return UndoKind::Archive;
    if (!b.tTrashed && a.tTrashed) return UndoKind::Trash;
    if (!b.tCompleted && a.tCompleted) return UndoKind::Complete;
    if (changed.size() == 1 && changed.isMember("trashed")) return UndoKind::Untrash;
    if (changed.size() == 1 && changed.isMember("completed")) return UndoKind::Reopen;
    if (BoxOfTask(b, day) != box && box >= 0) return UndoKind::Move;
    return UndoKind::Edit;
}

// Indexed by the UndoKind value, so this order must match the enum; these names are what entries
// store.
const char* const kKindNames[] = {"complete", "reopen", "trash",   "untrash",     "delete",
                                  "move",     "edit",   "archive", "empty-trash", "several"};

// An unknown name reads back as Several.
UndoKind KindNamed(const std::string& name) {
    for (int k = 0; k < static_cast<int>(std::size(kKindNames)); ++k)
        if (name == kKindNames[k]) return static_cast<UndoKind>(k);
    return UndoKind::Several;
}

UndoSummary SummaryOf(const Json::Value& entry) {
    UndoSummary summary;
    summary.kind = KindNamed(entry["kind"].asString());
    summary.sTitle = entry["title"].asString();
    summary.nCount = entry["count"].asInt();
    summary.nBox = entry["box"].asInt();
    return summary;
}

// Only an object with a tasks array is accepted.
bool ParseEntry(const std::string& text, Json::Value& entry) {
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    return reader->parse(text.data(), text.data() + text.size(), &entry, &errors) &&
           entry.isObject() && entry["tasks"].isArray();
}

}  // namespace

// For more than one task, the plural texts are used, with only Archive and EmptyTrash worded
// apart. A single task gets a kind-specific text with its title, and Move adds the box title, or
// an empty one for an invalid box.
std::string UndoSummary::Text() const {
    if (nCount > 1) {
        switch (kind) {
            case UndoKind::Archive:
                return FormatText(lpWxUndoArchivedMany, {std::int64_t{nCount}});
            case UndoKind::EmptyTrash:
                return FormatText(lpWxUndoEmptiedTrash, {std::int64_t{nCount}});
            default:
                return FormatText(lpWxUndoChangedMany, {std::int64_t{nCount}});
        }
    }
    switch (kind) {
        case UndoKind::Complete:
            return FormatText(lpWxUndoCompleted, {sTitle});
        case UndoKind::Reopen:
            return FormatText(lpWxUndoReopened, {sTitle});
        case UndoKind::Trash:
            return FormatText(lpWxUndoTrashed, {sTitle});
        case UndoKind::Untrash:
            return FormatText(lpWxUndoUntrashed, {sTitle});
        case UndoKind::Delete:
        case UndoKind::EmptyTrash:
            return FormatText(lpWxUndoDeleted, {sTitle});
        case UndoKind::Move:
            return FormatText(
                lpWxUndoMoved,
                {sTitle,
                 std::string_view(IsValidBox(nBox) ? BoxTitle(static_cast<Box>(nBox)) : "")});
        case UndoKind::Archive:
            return FormatText(lpWxUndoArchived, {sTitle});
        case UndoKind::Edit:
        case UndoKind::Several:
            break;
    }
    return FormatText(lpWxUndoEdited, {sTitle});
}

UndoJournal::UndoJournal(TaskStore& store, std::size_t keep) : m_store(store), m_nKeep(keep) {
    m_store.SetLocalChangeObserver(this);
}

// Unregisters only if still registered, so an observer set later is not removed.
UndoJournal::~UndoJournal() {
    if (m_store.GetLocalChangeObserver() == this) m_store.SetLocalChangeObserver(nullptr);
}

// Nothing is captured while Undo writes. Only the first snapshot of each key in a recording is
// kept, keys are ordered by first touch, and onRecording fires when a recording's first key
// arrives.
void UndoJournal::Capture(const TaskRecord& task) {
    if (m_bUndoing) return;
    const TaskKey key = KeyOf(task);
    if (m_pending.count(key)) return;  // the state before the first step counts
    const bool first = m_pending.empty();
    m_pending.emplace(key, SnapshotOf(task));
    m_order.push_back(key);
    if (first && onRecording) onRecording();
}

void UndoJournal::BeforeLocalChange(const TaskRecord& stored) {
    Capture(stored);
}

void UndoJournal::AfterLocalAdd(const TaskRecord& added) {
    Capture(added);
}

// Takes the pending snapshots under the store mutex and empties them before any check, so a seal
// that fails drops that recording.
bool UndoJournal::Seal(UndoSummary* summary) {
    std::lock_guard lock(m_store.Mutex());
    std::map<TaskKey, Snapshot> pending;
    std::vector<TaskKey> order;
    pending.swap(m_pending);
    order.swap(m_order);
    PlanningDay day;
    if (pending.empty() || PlanningDay::FromNow(day) != WX_OK) return false;

    Json::Value tasks(Json::arrayValue);
    std::vector<UndoKind> kinds;
    std::vector<bool> fromTrash;
    int box = -1;
    std::string title;
    for (const TaskKey& key : order) {
        TaskRecord* stored = nullptr;
        // Tasks no longer in the store are skipped.
        if (m_store.FindTask(key.first, key.second, stored) != WX_OK) continue;
        const Snapshot& before = pending.at(key);
        const Snapshot after = SnapshotOf(*stored);
        Json::Value was(Json::objectValue), now(Json::objectValue);
        for (const Field& field : Fields()) {
            Json::Value b = field.get(before), a = field.get(after);
            if (b == a) continue;
            was[field.sName] = std::move(b);
            now[field.sName] = std::move(a);
        }
        // A task whose fields ended as they began, such as a title changed and changed back, adds
        // nothing.
        if (now.empty()) continue;
        // The state before, also where the change left it alone (see Undo).
        for (const char* state : kStateTimes)
            for (const Field& field : Fields())
                if (field.sName == std::string_view(state)) was[state] = field.get(before);
        int taskBox = -1;
        kinds.push_back(KindOf(before, after, now, day, taskBox));
        fromTrash.push_back(before.task.tTrashed != 0);
        // The first task written gives the entry its title and box.
        if (tasks.empty()) {
            box = taskBox;
            title = after.task.sTitle;
        }
        Json::Value item(Json::objectValue);
        item["id"] = key.first;
        item["repeat_no"] = key.second;
        item["before"] = std::move(was);
        item["after"] = std::move(now);
        tasks.append(std::move(item));
    }
    if (tasks.empty()) return false;

    // Mixed kinds become Several. Several deletions, all of tasks that were in the Trash, are
    // shown as an emptied Trash.
    UndoKind kind = kinds.front();
    for (UndoKind k : kinds)
        if (k != kind) kind = UndoKind::Several;
    if (kind == UndoKind::Delete && kinds.size() > 1 &&
        std::all_of(fromTrash.begin(), fromTrash.end(), [](bool b) { return b; }))
        kind = UndoKind::EmptyTrash;

    Json::Value entry(Json::objectValue);
    entry["kind"] = kKindNames[static_cast<int>(kind)];
    entry["title"] = title;
    entry["count"] = static_cast<int>(tasks.size());
    entry["box"] = box;
    entry["tasks"] = std::move(tasks);
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    if (m_store.AppendUndoEntry(Json::writeString(writer, entry), m_nKeep) != WX_OK) return false;
    if (summary) *summary = SummaryOf(entry);
    return true;
}

WxResult UndoJournal::Peek(UndoSummary& summary) {
    // Sealing first makes a change still being recorded the one that is shown.
    Seal();
    std::lock_guard lock(m_store.Mutex());
    std::int64_t number = 0;
    std::string text;
    if (WxResult r = m_store.LastUndoEntry(number, text)) return r;
    Json::Value entry;
    if (!ParseEntry(text, entry)) return WX_E_BAD_JSON;
    summary = SummaryOf(entry);
    return WX_OK;
}

WxResult UndoJournal::Undo(UndoSummary& undone) {
    // Sealing first makes any change still being recorded the entry that is undone.
    Seal();
    std::lock_guard lock(m_store.Mutex());
    std::int64_t number = 0;
    std::string text;
    if (WxResult r = m_store.LastUndoEntry(number, text)) return r;
    Json::Value entry;
    if (!ParseEntry(text, entry)) {
        // Nothing can be done with it; it must not block the ones before.
        m_store.RemoveUndoEntry(number);
        return WX_E_BAD_JSON;
    }

    // Set for the whole restore so Capture ignores the writes made here; it is cleared whether or
    // not the restore succeeds.
    m_bUndoing = true;
    const WxResult status = ChangeAllOrNothing(m_store, [&]() -> WxResult {
        for (const Json::Value& item : entry["tasks"]) {
            const std::string id = item["id"].asString();
            const std::string repeatNo = item["repeat_no"].asString();
            TaskRecord* stored = nullptr;
            if (m_store.FindTask(id, repeatNo, stored) != WX_OK) continue;
            Snapshot current = SnapshotOf(*stored);
            Snapshot restored = current;
            const Json::Value& before = item["before"];
            bool changed = false;
            for (const Field& field : Fields()) {
                const Json::Value& after = item["after"][field.sName];
                // A field is restored only if the entry changed it and the task still holds that
                // change. A field changed again since then is left as it is.
                if (after.isNull() || !StillHolds(field.sName, field.get(current), after)) continue;
                field.set(restored, before[field.sName]);
                changed = true;
            }
            // A sync deletes the archived tasks it merges: the archive's undo
            // takes that deletion back too.
            if (!item["after"]["archived"].isNull() && restored.task.tArchived == 0 &&
                before["deleted"].isInt64() && before["deleted"].asInt64() == 0 &&
                restored.task.tDeleted != 0) {
                restored.task.tDeleted = 0;
                changed = true;
            }
            if (!changed) continue;
            // Reminder pointers point into the local restored snapshot for the ModifyTask call.
            // Assignments come from the stored task because snapshots drop them.
            restored.task.tUpdated = Now();
            for (ReminderRecord& r : restored.reminders) restored.task.vReminders.push_back(&r);
            restored.task.vAssignItems = stored->vAssignItems;
            if (WxResult r = m_store.ModifyTask(restored.task, true)) return r;
            if (WxResult r = m_store.FindTask(id, repeatNo, stored)) return r;
            if (WxResult r = m_store.FileTask(id, repeatNo, stored, kFileByState)) return r;
        }
        // When any step returns an error, the lambda stops before this line, so the entry is not
        // removed.
        return m_store.RemoveUndoEntry(number);
    });
    m_bUndoing = false;
    // The summary is filled only on success.
    if (status == WX_OK) undone = SummaryOf(entry);
    return status;
}

}  // namespace wexo
