#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/clock.h"

// One database row: column name -> UTF-8 text. A NULL column is absent.
using SProperty = std::map<std::string, std::string, std::less<>>;

struct AssignItem {
    std::string sContact;  // the contact's e-mail address
    std::string sStatus;
    std::string sTaskId;
    std::string sRepeatNo;
};

struct ReminderRecord {
    std::string sMode;  // "popup" or "email"
    std::string sView;  // "absolute" or a relative form
    std::int64_t tTime = 0;
    int bSent = 0;
    std::string sTaskId;
    std::string sRepeatNo;
};

struct TaskTagItem {
    std::string sTag;
    std::string sTaskId;
    std::string sRepeatNo;
};

// One task, or one occurrence of a repeating task. Identity is
// (sId, sRepeatNo). vAssignItems and vReminders point into lists the store
// owns; copying a record copies the pointers.
struct TaskRecord {
    int bAllDay = 1;
    wexo::UnixTime tArchived = 0;
    std::string sAttribute;
    wexo::UnixTime tCompleted = 0;
    std::string sContext;
    wexo::UnixTime tCreated = 0;
    wexo::UnixTime tDeleted = 0;
    wexo::UnixTime tEndAt = 0;
    std::string sForwordedBy;
    std::string sId;
    std::string sNotes;
    std::int32_t nPriority = 0;
    std::string sProject;
    std::string sRepeatNo;
    wexo::UnixTime tStartAt = 0;
    std::string sTitle;
    wexo::UnixTime tTrashed = 0;
    wexo::UnixTime tUpdated = 0;
    wexo::UnixTime tHidden = 0;
    std::string sStatusLog;
    std::string sAssignmentAutocomplete;
    std::string sAssignmentAttribute;
    std::vector<AssignItem*> vAssignItems;
    std::vector<ReminderRecord*> vReminders;
    // Repeat rule
    std::int32_t nCycle = 0;
    std::string sMode;
    wexo::UnixTime tEndsOn = 0;
    std::string sMonth;
    std::string sDay;
    std::string sWeek;
    std::string sDate;
    std::vector<std::string> vTags;

    // The store's key: the two identity texts joined.
    std::string Key() const { return sId + sRepeatNo; }
    bool SameTask(const TaskRecord& other) const {
        return sId == other.sId && sRepeatNo == other.sRepeatNo;
    }
};

struct ProjectRecord {
    std::string sName;
    wexo::UnixTime tCompleted = 0;
    wexo::UnixTime tCreated = 0;
    wexo::UnixTime tDeleted = 0;
    std::int32_t nPosition = 0;
    std::string sStatusLog;
};

struct ContextRecord {
    std::string sName;
    wexo::UnixTime tCreated = 0;
    wexo::UnixTime tDeleted = 0;
    std::int32_t nPosition = 0;
    std::string sStatusLog;
};

struct TagRecord {
    std::string sName;
    std::int32_t nRank = 0;
    wexo::UnixTime tCreated = 0;
    wexo::UnixTime tDeleted = 0;
    std::string sStatusLog;
};

struct ContactRecord {
    std::string sEmail;
    std::string sBirthday;
    std::string sNotes;
    std::string sName;
    std::string sPhone;
    std::string sStatus;
    wexo::UnixTime tDeleted = 0;
    wexo::UnixTime tCreated = 0;
    wexo::UnixTime tUpdated = 0;
    std::string sStatusLog;
};

// The logged-in user's profile.
struct UserInfo {
    std::string sId;
    std::string sAccount;
    std::string sUsername;
    std::string sNickname;  // memory only
    int nGender = 0;
    std::string sLanguage;
    std::string sUserTimezone;
    std::string sWeekStart;
    int nBirthdayDay = 0;
    int nBirthdayMonth = 0;
    int nBirthdayYear = 0;
};

// A new identifier for a locally created task: the 16 bytes of a fresh
// version-4 GUID in memory order, standard Base64 with "=" fill (24
// characters ending in "=="). Returns 0, or the errno value when the
// system's random source failed.
int NewTaskId(std::string& id);

// Reading fields from a row. Absent (NULL) columns give: text "", flag
// false, numbers -1.
std::string RowText(const SProperty& row, const char* column);
bool RowFlag(const SProperty& row, const char* column);
std::int32_t RowInt32(const SProperty& row, const char* column);
std::int64_t RowInt64(const SProperty& row, const char* column);

// Reads a text column. Files of older versions hold their text in a legacy
// code page; pass it to have the text converted to UTF-8 (null: as stored).
std::string RowText(const SProperty& row, const char* column, const char* legacyCodePage);

// Record readers. Task times read as 0 when NULL, except tEndsOn (-1); the
// side-list readers keep -1 for NULL times.
TaskRecord ReadTaskRow(const SProperty& row, const char* legacyCodePage = nullptr);
ProjectRecord ReadProjectRow(const SProperty& row, const char* legacyCodePage = nullptr);
ContextRecord ReadContextRow(const SProperty& row, const char* legacyCodePage = nullptr);
TagRecord ReadTagRow(const SProperty& row, const char* legacyCodePage = nullptr);
ContactRecord ReadContactRow(const SProperty& row, const char* legacyCodePage = nullptr);
ReminderRecord ReadReminderRow(const SProperty& row);
AssignItem ReadAssignRow(const SProperty& row);
TaskTagItem ReadTaskTagRow(const SProperty& row);
