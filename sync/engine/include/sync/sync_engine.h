#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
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
    // Task posts in flight at once, each on a connection of its own.
    std::size_t nPushConnections = 3;
};

class RequestPool;
class SyncAnswerStream;
struct WireTask;

// Pushes local changes to the service and merges the service's changes into
// the store, without losing an edit made on either side.
//
// A task changed here goes out with the revision of the service's copy its
// changes started from; when the service holds a newer one, it refuses the
// push (409) with that copy, which is merged field by field with the local
// changes against their base (see MergeTask), and the merged task goes out
// again. Pulled tasks without local changes take the service's copy; a
// pulled task changed here since the push is merged the same way and sent
// in the next cycle.
class SyncEngine {
public:
    explicit SyncEngine(SyncEnvironment environment);
    ~SyncEngine();

    WxResult PushLocalChanges();
    // One post of a task body (unconditional, as the documented protocol has it).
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
    struct TaskPush;
    std::string Url(const char* path) const;
    void RecordStoreError();
    void RecordStoreError(const std::string& text);
    // The body a task goes out with; its "updated" is the time of its last
    // edit here when that is later. Call under the store lock.
    std::string PushBody(const TaskRecord& task, UnixTime edited) const;
    WxResult PushOneTask(TaskPush& push, const std::string& url);
    bool MergeRefusedPush(TaskPush& push, const std::string& answer);
    // True when the stored task is what this cycle's push delivered.
    bool PushedUnchanged(const TaskRecord& stored, UnixTime edited);
    // Every collection and the new sync time in one transaction: all of the
    // answer or nothing of it.
    WxResult MergeAnswer(const Json::Value& answer, int& received);
    WxResult MergeStream(SyncAnswerStream& answer, int& received);
    WxResult FinishMerge(std::function<WxResult(int* flags)> readAll, UnixTime serverTime,
                         int& received);

    // One entry each; the readers of both forms of the answer share them.
    WxResult MergeProject(std::unique_ptr<ProjectRecord> project);
    WxResult MergeContext(std::unique_ptr<ContextRecord> context);
    WxResult MergeTag(std::unique_ptr<TagRecord> tag);
    WxResult MergeContact(std::unique_ptr<ContactRecord> contact);
    // `read` is the entry read over the stored task, if there is one.
    WxResult MergeTaskEntry(WireTask& read, std::int64_t revision, TaskRecord* stored);

    SyncEnvironment m_env;
    std::string m_sStoreError;
    std::mutex m_pushMutex;
    // The bodies this cycle's push delivered, by task.
    std::map<TaskKey, std::string> m_pushedBodies;
    std::unique_ptr<RequestPool> m_pool;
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
