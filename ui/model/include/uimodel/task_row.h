#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "planning/boxes.h"
#include "store/records.h"

class TaskStore;

namespace wexo {

// What a task row shows, copied out of the store while the list is built:
// painting reads only this, never a record, so a sync merge that frees
// records cannot pull the ground from under a paint.
struct TaskRow {
    std::string sId;
    std::string sRepeatNo;
    std::string sTitle;
    std::string sContext;
    std::string sProject;
    std::vector<std::string> vTags;
    UnixTime tStartAt = 0;
    UnixTime tEndAt = 0;
    UnixTime tCompleted = 0;
    std::int32_t nPriority = 0;
    bool bAllDay = true;
    bool bGenerated = false;
    bool bRepeating = false;
    bool bMarked = false;
    bool bHasNotes = false;
    bool bPopupReminder = false;
    bool bForwarded = false;
    bool bCanDrag = false;
    std::uint64_t nKeyHash = 0;
    std::uint64_t nIdHash = 0;

    // The rarer parts, for tooltips: only rows that have any carry them.
    struct Details {
        std::string sNotes;
        std::string sRuleText;
        std::vector<std::string> vReminderLines;
        std::vector<std::string> vForwardLines;
    };
    std::shared_ptr<const Details> pDetails;

    // A record with the fields the time labels read.
    TaskRecord LabelRecord() const;
};

// The identity of a task in a list: its id and occurrence key, hashed.
std::uint64_t TaskKeyHash(const std::string& id, const std::string& repeatNo);
// The hash of the id alone: a row is stale when its task, or the repeating
// task it is an occurrence of, changed.
std::uint64_t TaskIdHash(const std::string& id);

// The row of a task shown in a box. Call under the store lock (contact
// names are read from the store).
std::unique_ptr<TaskRow> MakeTaskRow(const TaskRecord& task, bool generated, Box box,
                                     const TaskStore& store);

}  // namespace wexo
