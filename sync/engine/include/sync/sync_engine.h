#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <string>

#include <json/value.h>

#include "base/auto_reset_event.h"
#include "base/result.h"
#include "store/task_store.h"

namespace wexo {

class HttpClient;

// While 1, the re-login prompt is not shown (the start-up login dialog is
// up). The worker clears it when it starts.
extern std::atomic<int> g_bLoginDlgShown;
// Progress of a push that a progress dialog watches: both -1 when none does.
extern std::atomic<int> g_nPushTotal;
extern std::atomic<int> g_nPushDone;
extern std::atomic<int> g_bPushFailed;
// Setting it asks the worker for one sync cycle.
extern AutoResetEvent g_hSyncEvent;

// What the main window learns from the worker (its m_bSyncDone and
// m_bNewData); called on the worker's thread.
class SyncReport {
public:
    virtual ~SyncReport() = default;
    virtual void SetSyncDone(int done) = 0;
    virtual void SetNewData(int newData) = 0;
};

struct SyncEnvironment {
    TaskStore* store = nullptr;
    HttpClient* http = nullptr;
    std::string sApiBase;
    // Asks the user for the account's password again. True when new
    // credentials were given; false when cancelled or no prompt can be shown.
    std::function<bool()> relogin;
    // Runs first on the worker's thread, before anything else.
    std::function<void()> threadStart;
    // Runs once when the worker starts (the update check).
    std::function<void()> updateCheck;
    SyncReport* report = nullptr;
};

// Pushes local changes to the service and merges the service's changes into
// the store. The service is the authority, with one exception: a task
// changed here since the body this cycle sent for it keeps its local values
// and its mark, and goes out in the next cycle.
class SyncEngine {
public:
    explicit SyncEngine(SyncEnvironment environment);

    WxResult PushLocalChanges();
    WxResult PushTask(const std::string& body, const std::string& url);
    WxResult PullRemoteChanges(int& received);
    WxResult FetchUserSettings();

    // Each merges one collection of a parsed sync answer; the caller holds
    // the store lock and a transaction. A store error ends the reader and is
    // returned: the caller rolls the whole merge back. Entries without their
    // key are skipped.
    WxResult ReadProjects(const Json::Value& answer, int& received);
    WxResult ReadContexts(const Json::Value& answer, int& received);
    WxResult ReadTags(const Json::Value& answer, int& received);
    WxResult ReadContacts(const Json::Value& answer, int& received);
    WxResult ReadTasks(const Json::Value& answer, int& received);

    // True when the user gave new credentials. Never shown while
    // g_bLoginDlgShown is 1.
    bool PromptRelogin();

    // The text of the last store failure met by a sync step.
    const std::string& LastStoreError() const { return m_sStoreError; }
    const SyncEnvironment& Environment() const { return m_env; }

private:
    std::string Url(const char* path) const;
    void RecordStoreError();
    bool KeepsLocalEdit(const TaskRecord& stored) const;
    // Every collection and the new sync time in one transaction: all of the
    // answer or nothing of it.
    WxResult MergeAnswer(const Json::Value& answer, int& received);

    SyncEnvironment m_env;
    std::string m_sStoreError;
    // The bodies this cycle's push delivered, by task.
    std::map<TaskKey, std::string> m_pushedBodies;
};

// The value of "?updated_after=" for a last sync time.
std::string UpdatedAfterQuery(UnixTime lastSync);

// The background worker: one sync cycle (push, then pull) per setting of
// g_hSyncEvent. Stop() ends it between phases and waits for it.
class SyncWorker {
public:
    explicit SyncWorker(SyncEngine& engine);
    SyncWorker(const SyncWorker&) = delete;
    SyncWorker& operator=(const SyncWorker&) = delete;
    ~SyncWorker();

    void Start();
    void Stop();
    bool Running() const { return m_thread.joinable(); }

private:
    void SyncWorkerProc();

    SyncEngine& m_engine;
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
};

}  // namespace wexo
