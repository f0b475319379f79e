#pragma once

#include "store/records.h"

// An Inbox task has no start time.
inline void ApplyInboxRule(TaskRecord& t) {
    if (t.sAttribute == "inbox") t.tStartAt = 0;
}
