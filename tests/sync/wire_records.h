/*
 * Test fixtures for the task wire format. PlainTask fills the basic fields. RichTask adds every
 * optional part: repetition, reminders, assignees, tags, quotes, a newline and non-ASCII text. The
 * TaskRecord holds raw pointers to reminders and assignees, while FullTask owns those objects
 * through unique_ptr. The pointers stay valid as long as the FullTask lives, including after it is
 * moved.
 */
#pragma once

#include <memory>
#include <vector>

#include "store/records.h"

namespace wexo::test {

// A task with every part the wire format knows, owning what the record
// points at.
struct FullTask {
    TaskRecord task;
    std::vector<std::unique_ptr<ReminderRecord>> reminders;
    std::vector<std::unique_ptr<AssignItem>> items;
};

inline TaskRecord PlainTask() {
    TaskRecord t;
    t.sId = "q83vEjRWeJCrze8SNFZ4kA==";
    t.sTitle = "Buy milk";
    t.sAttribute = "inbox";
    t.bAllDay = 1;
    t.nPriority = 2;
    t.tCreated = 1300000000;
    // Updated 60 seconds after creation, so the two timestamps are easy to tell apart.
    t.tUpdated = 1300000060;
    return t;
}

inline FullTask RichTask() {
    FullTask f;
    TaskRecord& t = f.task;
    t = PlainTask();
    t.sRepeatNo = "20110314";
    t.sTitle = "Weekly review \"Q1\"";
    t.sNotes = "line one\nline two: 家";
    t.sContext = "Office";
    t.sProject = "Home 家";
    t.sAttribute = "plan";
    t.sForwordedBy = "bob@example.com";
    t.bAllDay = 0;
    t.nPriority = 3;
    t.tStartAt = 1300003600;
    t.tEndAt = 1300007200;
    t.tHidden = 1300000120;
    t.nCycle = 1;
    t.sMode = "weekly";
    t.sWeek = "1,3,5";
    t.tEndsOn = 1310000000;
    t.sAssignmentAttribute = "assign";
    t.sAssignmentAutocomplete = "1";
    for (const char* contact : {"ann@example.com", "cy@example.com"}) {
        auto item = std::make_unique<AssignItem>();
        item->sContact = contact;
        item->sStatus = "waiting";
        // The raw pointer is taken before ownership moves into f.items; the heap object itself
        // does not move, so the pointer stays valid.
        t.vAssignItems.push_back(item.get());
        f.items.push_back(std::move(item));
    }
    auto popup = std::make_unique<ReminderRecord>();
    popup->sMode = "popup";
    popup->sView = "absolute";
    popup->tTime = 1300002000;
    auto mail = std::make_unique<ReminderRecord>();
    mail->sMode = "email";
    mail->sView = "-15m";
    mail->tTime = 1300002700;
    mail->bSent = 1;
    t.vReminders = {popup.get(), mail.get()};
    f.reminders.push_back(std::move(popup));
    f.reminders.push_back(std::move(mail));
    t.vTags = {"work", "家"};
    return f;
}

}  // namespace wexo::test
