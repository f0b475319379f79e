/*
 * Builds benchmark tasks and loads them into a server account. MakeTask derives every field of
 * task i from i alone, so two fills with the same count hold the same tasks. Fill makes the
 * account through AccountService, then writes the tasks in batches of 1,000, each in its own write
 * transaction that also records the task's project, context and tags.
 */
#pragma once

// The tasks the server benchmarks fill accounts with: titles, notes, a
// project, a context, two tags, a reminder, and a repeat rule on every fifth.
#include <algorithm>
#include <cstdio>
#include <string>

#include "server/account_service.h"
#include "server/storage.h"

namespace wexo::bench {

inline server::StoredTask MakeTask(int i) {
    static const char* const kWords[] = {"call",   "write", "plan", "buy",
                                         "review", "fix",   "send", "book"};
    server::StoredTask t;
    TaskRecord& r = t.record;
    char id[32];
    // Zero-padded to eight digits, so i = 42 gives task-00000042-AAAAAAAAAAAA and ids stay the
    // same length.
    std::snprintf(id, sizeof id, "task-%08d-AAAAAAAAAAAA", i);
    r.sId = id;
    r.sTitle = std::string(kWords[i % 8]) + " the thing number " + std::to_string(i);
    r.sNotes = "Notes of task " + std::to_string(i) +
               ": a sentence or two of detail, as people write them, with a link "
               "https://example.com/item/" +
               std::to_string(i);
    r.sProject = "Project " + std::to_string(i % 20);
    r.sContext = "@context" + std::to_string(i % 8);
    r.sAttribute = i % 3 == 0 ? "next" : "plan";
    r.bAllDay = i % 2;
    r.nPriority = i % 4;
    r.tCreated = 1690000000 + i;
    r.tUpdated = 1690000000 + i;
    // Tasks with i % 3 == 0 get start time 0; the others start at 1700000000 + i * 60, so i = 4
    // starts at 1700000240.
    r.tStartAt = i % 3 == 0 ? 0 : 1700000000 + i * 60;
    r.tEndAt = 1700086400 + i * 60;
    r.vTags = {"tag" + std::to_string(i % 30), "tag" + std::to_string((i + 7) % 30)};
    // Every fifth task repeats, counting from i = 0.
    if (i % 5 == 0) {
        r.sMode = "weekly";
        r.nCycle = 1;
        r.sDay = "1,3";
    }
    t.vReminders.push_back(ReminderRecord{"popup", "absolute", 1700000000 + i * 60, 0, r.sId, ""});
    return t;
}

// Makes the account and fills it, 1,000 tasks per transaction.
inline bool Fill(server::Storage& storage, const std::string& login, int tasks, std::string* why) {
    server::AccountOptions options;
    options.cost.nOps = 1;
    options.cost.nMemoryBytes = 8 * 1024;
    server::AccountService accounts(storage, options);
    auto account =
        accounts.AddUser({login, login + "@example.com", "bench-password", "bench-password"});
    if (!account) {
        *why = account.error().message;
        return false;
    }
    // For tasks = 2500, start takes 0, 1000 and 2000, and the last batch stops at min(2500, 3000)
    // = 2500.
    for (int start = 0; start < tasks; start += 1000) {
        auto write = storage.BeginWrite(account->nId, 1700000000);
        if (!write) {
            *why = write.error().message;
            return false;
        }
        for (int i = start; i < std::min(tasks, start + 1000); ++i) {
            server::StoredTask t = MakeTask(i);
            // Any failed put or ensure ends the fill with the batch uncommitted.
            if (!write.value()->PutTask(t) || !write.value()->EnsureProject(t.record.sProject) ||
                !write.value()->EnsureContext(t.record.sContext)) {
                *why = "writing a task failed";
                return false;
            }
            // Tag results are not checked, unlike those for the project and context above.
            for (const std::string& tag : t.record.vTags) (void)write.value()->EnsureTag(tag);
        }
        if (!write.value()->Commit()) {
            *why = "commit failed";
            return false;
        }
    }
    return true;
}

}  // namespace wexo::bench
