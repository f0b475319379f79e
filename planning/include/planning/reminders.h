#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/result.h"
#include "planning/repeat_rule.h"
#include "store/record_limits.h"
#include "store/records.h"

class TaskStore;

namespace wexo {

inline constexpr int kMaxReminders = 5;
static_assert(kMaxReminders == kMaxTaskReminders, "devices and the service keep as many");

// After the task's start changed from oldStart: relative reminders move with
// the start, or are taken off the task when the start was removed. Absolute
// reminders stay. Only the task's pointer list and the reminders it points
// to are changed; whoever owns those reminders frees them (the store when
// the task is saved).
void RetimeReminders(TaskRecord& task, UnixTime oldStart);

// Takes every absolute reminder off the task (a repeat rule was set).
void DropAbsoluteReminders(TaskRecord& task);

// One line per popup reminder, in time order, for the reminder tooltip and
// the editor's reminder menu.
WxResult ReminderLines(const TaskRecord& task, std::vector<std::string>& lines);

// The minute check of popup reminders. It keeps the occurrences it builds
// for repeating tasks until the next check, or until it is destroyed (at
// the end of the session, before the store).
class ReminderCheck {
public:
    explicit ReminderCheck(TaskStore& store) : m_store(store) {}
    ReminderCheck(const ReminderCheck&) = delete;
    ReminderCheck& operator=(const ReminderCheck&) = delete;

    // The tasks with a popup reminder in the current local minute, each
    // once. Holds the store lock while it walks the collections. A reminder
    // later than its task's deadline is moved to the deadline (in memory).
    // The records stay valid until the next check or the next store change:
    // a reminder window copies what it shows.
    WxResult DueReminders(std::vector<const TaskRecord*>& due);

    // Frees the occurrences of the last check.
    void Clear() { m_vTemporary.clear(); }
    std::size_t TemporaryCount() const { return m_vTemporary.size(); }

private:
    TaskStore& m_store;
    std::vector<std::unique_ptr<Occurrence>> m_vTemporary;
};

}  // namespace wexo
