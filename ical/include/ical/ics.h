#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/result.h"
#include "planning/boxes.h"
#include "store/records.h"

class TaskStore;

namespace wexo {

// Where a file is wrong, or what of it could not be kept: the line (1-based,
// the first physical line of a folded content line) and why, in words.
struct IcsNote {
    int nLine = 0;
    std::string sReason;
};

// One VTODO of a file as a task. The reminders are the task's own (its
// vReminders is empty). sUid and sOccurrence (the "%04d%02d%02d" date of a
// RECURRENCE-ID) tie an occurrence to the repeating task of the same UID.
struct IcsTask {
    TaskRecord task;
    std::vector<ReminderRecord> reminders;
    std::string sUid;
    std::string sOccurrence;
};

// libical, opened on first use, cannot be loaded.
inline constexpr WxResult WX_E_ICAL_UNAVAILABLE = 0x82000050;

// Whether libical can be loaded (it is opened on first use); why not.
bool IcsLibraryReady(std::string& why);

// The tasks as an iCalendar (RFC 5545) text: one VTODO each, timed values
// in the machine's time zone with its VTIMEZONE (UTC where the zone has no
// name the library knows), all-day values as DATEs.
std::string TasksToIcs(const std::vector<const TaskRecord*>& tasks);

// Reads every VTODO of a calendar; other components are passed over. False
// with the line and reason of the first fault when the text is no valid
// calendar or a value the tasks need cannot be read. notes tells what was
// left out of tasks that are still read (a repeat rule with no equal here,
// reminders past the limit).
bool IcsToTasks(const std::string& text, std::vector<IcsTask>& tasks, IcsNote& fault,
                std::vector<IcsNote>& notes);

// The stored tasks of the given boxes (every box when empty), not deleted or
// archived; generated occurrences are left to their rule.
// WX_E_ICAL_UNAVAILABLE without libical.
WxResult TasksForExport(TaskStore& store, const std::vector<Box>& boxes, std::string& text,
                        std::size_t& count);

// Adds the tasks as new tasks of the user's, marked for sync, all or none.
// A task that came from this store (its UID names a stored task) is there
// already and is not added twice.
WxResult ImportTasks(TaskStore& store, const std::vector<IcsTask>& tasks, std::size_t& added,
                     std::size_t& present);

// The name of the machine's time zone ("Asia/Shanghai"), empty when none is
// known.
std::string LocalZoneName();

}  // namespace wexo
