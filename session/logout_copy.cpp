/*
 * Supports logout by deciding whether the store still holds unsynced work, naming a timestamped
 * copy, and copying a live SQLite database to it. HasUnsentChanges decides whether a copy is
 * needed, LogoutCopyName supplies the file name, and CopyDatabaseFile writes the copy. The copy
 * uses the SQLite online backup API, so the connection sees the database as other connections see
 * it.
 */
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "session/account.h"

namespace wexo {

namespace {

namespace fs = std::filesystem;

// A task counts as marked when its sStatusLog is not empty.
bool HasMarkedTask(const TaskMap& tasks) {
    for (const auto& [key, task] : tasks)
        if (!task->sStatusLog.empty()) return true;
    return false;
}

std::string SqliteError(sqlite3* db, const std::string& file) {
    return file + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
}

}  // namespace

bool HasUnsentChanges(TaskStore& store) {
    std::lock_guard lock(store.Mutex());
    if (HasMarkedTask(store.ActiveTasks()) || HasMarkedTask(store.CompletedTasks()) ||
        HasMarkedTask(store.TrashTasks()) || HasMarkedTask(store.RemovedTasks()))
        return true;
    std::vector<ProjectRecord> projects;
    std::vector<ContextRecord> contexts;
    // A query that fails counts as holding changes, which leads to a copy rather than a silent
    // wipe.
    if (store.MarkedProjects(projects) != WX_OK || !projects.empty()) return true;
    return store.MarkedContexts(contexts) != WX_OK || !contexts.empty();
}

std::string LogoutCopyName(UnixTime now) {
    const std::time_t t = static_cast<std::time_t>(now);
    std::tm local{};
    // localtime_r converts the time to local time, so the name matches the user's clock.
    localtime_r(&t, &local);
    char name[64];
    std::strftime(name, sizeof name, "wexo.logout-%Y%m%d-%H%M%S.db", &local);
    return name;
}

WxResult CopyDatabaseFile(const std::string& from, const std::string& to, std::string* error) {
    auto fail = [error](WxResult code, std::string why) {
        if (error) *error = std::move(why);
        return code;
    };
    // Claimed first, so that nothing already there is ever written over.
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return fail(static_cast<WxResult>(errno), to + ": " + std::strerror(errno));
    ::close(fd);

    sqlite3* source = nullptr;
    sqlite3* target = nullptr;
    WxResult code = WX_OK;
    std::string why;
    if (sqlite3_open_v2(from.c_str(), &source, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        code = WX_E_DB_OPEN;
        why = SqliteError(source, from);
    } else if (sqlite3_open_v2(to.c_str(), &target, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        code = WX_E_DB_OPEN;
        why = SqliteError(target, to);
    } else {
        // Waits up to ten seconds for other connections' locks on the source.
        sqlite3_busy_timeout(source, 10000);
        sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
        if (!backup) {
            code = WX_E_SQL_EXEC;
            why = SqliteError(target, to);
        } else {
            // A count of -1 copies every page in one step; anything but SQLITE_DONE counts as a
            // failure.
            const int step = sqlite3_backup_step(backup, -1);
            sqlite3_backup_finish(backup);
            if (step != SQLITE_DONE || sqlite3_errcode(target) != SQLITE_OK) {
                code = WX_E_SQL_EXEC;
                why = SqliteError(target, to);
            }
        }
    }
    sqlite3_close(source);
    // An error while closing the target is reported only when nothing failed before.
    if (target && sqlite3_close(target) != SQLITE_OK && code == WX_OK) {
        code = WX_E_SQL_EXEC;
        why = SqliteError(target, to);
    }
    if (code != WX_OK) {
        std::error_code ec;
        // Removes the claimed or partial file; removal errors are ignored so the original failure
        // is what gets returned.
        fs::remove(to, ec);
        return fail(code, why);
    }
    return WX_OK;
}

}  // namespace wexo
