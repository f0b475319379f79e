/*
 * Finds a task by its key. For an occurrence of a repeating task that is not stored yet, it builds
 * the occurrence from the rule at noon of the key's date, adds it as a local change, and returns
 * the store's own record. All of this runs under the store lock.
 */
#include "domain/occurrences.h"

#include <cstdlib>
#include <mutex>

#include "planning/local_time.h"
#include "planning/repeat_rule.h"

namespace wexo {

namespace {

// "YYYYMMDD" as a local noon (a time safely inside that day).
bool NoonOfKey(const std::string& key, UnixTime& t) {
    // Only eight digits pass. '20260230' then fails the day check, since DaysInMonth limits
    // February.
    if (key.size() != 8 || key.find_first_not_of("0123456789") != std::string::npos) return false;
    const int year = std::atoi(key.substr(0, 4).c_str());
    const int month = std::atoi(key.substr(4, 2).c_str());
    const int day = std::atoi(key.substr(6, 2).c_str());
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
    return MakeLocalTime(year, month, day, 12, 0, 0, t) == WX_OK;
}

}  // namespace

WxResult StoredTask(TaskStore& store, const TaskKey& key, TaskRecord*& task) {
    std::lock_guard lock(store.Mutex());
    task = nullptr;
    if (store.FindTask(key.first, key.second, task) == WX_OK) return WX_OK;
    TaskRecord* repeating = nullptr;
    UnixTime noon = 0;
    if (key.second.empty() || store.FindTask(key.first, "", repeating) != WX_OK ||
        repeating->sMode.empty() || !NoonOfKey(key.second, noon))
        return WX_ERROR_NOT_FOUND;
    std::unique_ptr<Occurrence> occurrence;
    if (WxResult r = BuildOccurrence(*repeating, noon, occurrence)) return r;
    // A null occurrence, or one with a different repeat number from the key, means the rule does
    // not produce the key's date, so nothing is stored.
    if (!occurrence || occurrence->Task().sRepeatNo != key.second) return WX_ERROR_NOT_FOUND;
    TaskRecord record = occurrence->Task();
    if (WxResult r = store.AddTask(record, true)) return r;
    // Looked up again so that the pointer is the store's record and not the local copy just added.
    return store.FindTask(key.first, key.second, task);
}

}  // namespace wexo
