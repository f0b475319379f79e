/*
 * Turns a stored task record into a list row. MakeTaskRow copies the display fields, derives the
 * row's flags and computes two hashes: TaskIdHash from the id, and TaskKeyHash from the id mixed
 * with the repeat number. It allocates a shared Details block only for rows that have notes, a
 * repeat rule, a popup reminder or forwarding, so plain rows carry no extra allocation.
 * LabelRecord works the other way: it rebuilds a minimal TaskRecord from a row, holding only the
 * fields used for label text.
 */
#include "uimodel/task_row.h"

#include <functional>
#include <string_view>

#include "domain/task_labels.h"
#include "lang/language_table.h"
#include "planning/reminders.h"
#include "planning/repeat_rule.h"
#include "store/task_store.h"

namespace wexo {

std::uint64_t TaskIdHash(const std::string& id) {
    // Equal id strings hash equally, but std::hash values are only guaranteed to be consistent
    // within one run, so these hashes should not be persisted.
    return std::hash<std::string_view>()(id);
}

std::uint64_t TaskKeyHash(const std::string& id, const std::string& repeatNo) {
    const std::uint64_t h = TaskIdHash(id);
    // Mixes the repeat number's hash into the id hash with a constant and shifted copies of the id
    // hash, so occurrences of one repeating task get different keys while sharing nIdHash.
    return h ^
           (std::hash<std::string_view>()(repeatNo) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

TaskRecord TaskRow::LabelRecord() const {
    TaskRecord t;
    t.tStartAt = tStartAt;
    t.tEndAt = tEndAt;
    t.bAllDay = bAllDay ? 1 : 0;
    // The row keeps only a repeating flag, so any non-empty mode is rebuilt as this one text; that
    // is enough for MakeTaskRow's !sMode.empty() test to give the same flag back.
    if (bRepeating) t.sMode = "repeating";
    return t;
}

std::unique_ptr<TaskRow> MakeTaskRow(const TaskRecord& task, bool generated, Box box,
                                     const TaskStore& store) {
    auto row = std::make_unique<TaskRow>();
    row->sId = task.sId;
    row->sRepeatNo = task.sRepeatNo;
    row->sTitle = task.sTitle;
    row->sContext = task.sContext;
    row->sProject = task.sProject;
    row->vTags = task.vTags;
    row->tStartAt = task.tStartAt;
    row->tEndAt = task.tEndAt;
    row->tCompleted = task.tCompleted;
    row->nPriority = task.nPriority;
    row->bAllDay = task.bAllDay != 0;
    row->bGenerated = generated;
    row->bRepeating = !task.sMode.empty();
    row->bMarked = !task.sStatusLog.empty();
    row->bHasNotes = !task.sNotes.empty();
    // Null reminder pointers are skipped; one reminder in "popup" mode is enough to set the flag.
    for (const ReminderRecord* r : task.vReminders)
        if (r && r->sMode == "popup") row->bPopupReminder = true;
    // A task counts as forwarded when it was assigned out to anyone or received from someone.
    row->bForwarded = !task.vAssignItems.empty() || !task.sForwordedBy.empty();
    row->bCanDrag = CanDragTask(task, box);
    row->nIdHash = TaskIdHash(task.sId);
    row->nKeyHash = TaskKeyHash(task.sId, task.sRepeatNo);

    // Rows with none of the four flags return here with no Details block.
    if (!row->bHasNotes && !row->bRepeating && !row->bPopupReminder && !row->bForwarded) return row;
    auto details = std::make_shared<TaskRow::Details>();
    details->sNotes = task.sNotes;
    if (row->bRepeating) {
        RuleDescription rule;
        // If the rule cannot be described, sRuleText stays empty while the row is still marked
        // repeating.
        if (DescribeRule(task, generated, rule) == WX_OK) details->sRuleText = rule.sText;
    }
    if (row->bPopupReminder) ReminderLines(task, details->vReminderLines);
    // When the store has no name for an address, the address itself is shown.
    const auto nameOf = [&store](const std::string& email) {
        std::string name;
        return store.ContactName(email, name) ? name : email;
    };
    for (const AssignItem* item : task.vAssignItems)
        if (item) details->vForwardLines.push_back(lpWxSendToShort + nameOf(item->sContact));
    if (!task.sForwordedBy.empty())
        details->vForwardLines.push_back(lpWxRecvFromShort + nameOf(task.sForwordedBy));
    row->pDetails = std::move(details);
    return row;
}

}  // namespace wexo
