/*
 * Gives a task made in a box its box attribute, the all-day flag and the start the box implies,
 * and picks the box that a new task's start and repeat mode send it to.
 */
#include "domain/new_task.h"

namespace wexo {

WxResult ApplyNewTaskDefaults(Box box, TaskRecord& task) {
    const char* attribute = BoxAttribute(box);
    task.sAttribute = attribute ? attribute : BoxAttribute(Box::Inbox);
    task.bAllDay = 1;
    task.tStartAt = 0;
    if (box != Box::Today && box != Box::Scheduled) return WX_OK;
    PlanningDay day;
    if (WxResult r = PlanningDay::FromNow(day)) return r;
    task.tStartAt = box == Box::Today ? day.tTodayStart : day.tTomorrowStart;
    return WX_OK;
}

Box BoxOfNewTask(const TaskRecord& task, const PlanningDay& day) {
    if (!task.tStartAt) return Box::Inbox;
    // A repeating task goes to Scheduled even when it starts today.
    return task.tStartAt < day.tTomorrowStart && task.sMode.empty() ? Box::Today : Box::Scheduled;
}

}  // namespace wexo
