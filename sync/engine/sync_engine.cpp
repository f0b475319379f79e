#include "sync/sync_engine.h"

#include "sync/http_client.h"
#include "sync/net_status.h"
#include "sync/query_text.h"
#include "sync/service_addresses.h"
#include "wire/record_readers.h"
#include "wire/record_writers.h"
#include "wire/settings_answer.h"
#include "wire/wire_time.h"

namespace wexo {

std::atomic<int> g_bLoginDlgShown{0};
std::atomic<int> g_nPushTotal{-1};
std::atomic<int> g_nPushDone{-1};
std::atomic<int> g_bPushFailed{0};
AutoResetEvent g_hSyncEvent;

namespace {

// The push reports the last non-zero code it met.
void Keep(WxResult& result, WxResult code) {
    if (code != WX_OK) result = code;
}

}  // namespace

std::string UpdatedAfterQuery(UnixTime lastSync) {
    return "?updated_after=" + EscapeQueryText(FormatWireTime(lastSync).asString());
}

SyncEngine::SyncEngine(SyncEnvironment environment) : m_env(std::move(environment)) {}

std::string SyncEngine::Url(const char* path) const {
    return ServiceUrl(m_env.sApiBase, path);
}

void SyncEngine::RecordStoreError() {
    m_sStoreError = m_env.store->LastError();
}

bool SyncEngine::PromptRelogin() {
    if (g_bLoginDlgShown) return false;
    return m_env.relogin && m_env.relogin();
}

WxResult SyncEngine::PushTask(const std::string& body, const std::string& url) {
    return MapHttpStatus(m_env.http->HttpPost(url, body));
}

WxResult SyncEngine::PushLocalChanges() {
    TaskStore& store = *m_env.store;
    WxResult result = WX_OK;
    m_pushedBodies.clear();

    std::vector<ProjectRecord> projects;
    if (WxResult status = store.MarkedProjects(projects)) {
        RecordStoreError();
        return status;
    }
    const std::string projectsUrl = Url("/v1/projects");
    for (const ProjectRecord& project : projects) {
        const std::string body = ProjectToJson(project);
        WxResult code;
        do {
            code = MapHttpStatus(m_env.http->HttpPost(projectsUrl, body));
        } while (code == WX_E_NET_UNAUTHORIZED && PromptRelogin());
        Keep(result, code);
        // A project push that failed is not sent again: its mark goes either way.
        if (store.ClearProjectMark(project.sName) != WX_OK) RecordStoreError();
    }

    std::vector<ContextRecord> contexts;
    if (WxResult status = store.MarkedContexts(contexts)) {
        RecordStoreError();
        return status;
    }
    const std::string contextsUrl = Url("/v1/contexts");
    for (const ContextRecord& context : contexts) {
        Keep(result, MapHttpStatus(m_env.http->HttpPost(contextsUrl, ContextToJson(context))));
        if (store.ClearContextMark(context.sName) != WX_OK) RecordStoreError();
    }

    // The bodies are made under the lock: a copy of a task would point at
    // reminders that a change on the user interface thread may free meanwhile.
    std::vector<std::pair<TaskKey, std::string>> bodies;
    {
        std::lock_guard lock(store.Mutex());
        for (const TaskMap* map : {&store.ActiveTasks(), &store.CompletedTasks(),
                                   &store.TrashTasks(), &store.RemovedTasks()}) {
            for (const auto& [key, task] : *map)
                if (!task->sStatusLog.empty()) bodies.emplace_back(key, TaskToJson(*task));
        }
    }
    const bool watched = g_nPushDone == -1;
    if (watched) {
        g_nPushTotal = static_cast<int>(bodies.size());
        g_nPushDone = 0;
    }
    const std::string tasksUrl = Url("/v1/tasks");
    for (auto& [key, body] : bodies) {
        WxResult code = PushTask(body, tasksUrl);
        if (code == WX_OK) {
            m_pushedBodies[key] = std::move(body);
        } else {
            result = code;
            if (watched) g_bPushFailed = 1;
        }
        if (watched) ++g_nPushDone;
    }
    return result;
}

bool SyncEngine::KeepsLocalEdit(const TaskRecord& stored) const {
    if (stored.sStatusLog.empty()) return false;
    auto it = m_pushedBodies.find(KeyOf(stored));
    return it == m_pushedBodies.end() || it->second != TaskToJson(stored);
}

WxResult SyncEngine::PullRemoteChanges(int& received) {
    TaskStore& store = *m_env.store;
    received = 0;
    if (store.ReadSyncTime() != WX_OK) RecordStoreError();

    std::string url = Url("/v1/sync_many");
    if (store.LastSync() > 0) url += UpdatedAfterQuery(store.LastSync());

    std::string body;
    WxResult code;
    do {
        body.clear();
        code = MapHttpStatus(m_env.http->HttpGet(url, body));
    } while (code == WX_E_NET_UNAUTHORIZED && PromptRelogin());
    if (code != WX_OK || body.empty()) return code;

    Json::Value answer;
    if (!ParseJson(body, answer) || !IsSyncAnswer(answer)) {
        // A 200 whose body is not the answer is a failed sync for the status line.
        g_nLastNetError = WX_E_BAD_JSON;
        return WX_E_BAD_JSON;
    }
    std::string().swap(body);  // the parsed answer is all the merge needs

    std::lock_guard lock(store.Mutex());
    WxResult status = MergeAnswer(answer, received);
    if (status != WX_OK) {
        RecordStoreError();
        // Nothing of the merge was committed: memory goes back to what the
        // file holds, the last sync time with it, so the next pull asks for
        // the same period again.
        if (store.ReloadStore() != WX_OK) RecordStoreError();
        received = 1;  // the lists must be rebuilt
        g_nLastNetError = status;
    }
    return status;
}

WxResult SyncEngine::MergeAnswer(const Json::Value& answer, int& received) {
    TaskStore& store = *m_env.store;
    StoreTransaction transaction(store);
    WxResult status = transaction.Status();
    int flags[5] = {};
    if (status == WX_OK) status = ReadProjects(answer, flags[0]);
    if (status == WX_OK) status = ReadContexts(answer, flags[1]);
    if (status == WX_OK) status = ReadTags(answer, flags[2]);
    if (status == WX_OK) status = ReadContacts(answer, flags[3]);
    if (status == WX_OK) status = ReadTasks(answer, flags[4]);
    if (status == WX_OK) status = store.WriteSyncTime(SyncServerTime(answer));
    if (status == WX_OK) status = transaction.Commit();
    if (status != WX_OK) return status;
    for (int flag : flags) received |= flag;
    return WX_OK;
}

namespace {

// The shared pattern of the side-list readers. An entry without its key
// names nothing that could be stored or found again: it is skipped.
template <typename Record, typename Read, typename Add, typename Update, typename Remove>
WxResult MergeEntries(const Json::Value& entries,
                      const std::map<std::string, std::unique_ptr<Record>>& map,
                      std::string Record::*key, Read read, Add add, Update update, Remove remove,
                      int& received) {
    for (const Json::Value& entry : entries) {
        auto record = std::make_unique<Record>(read(entry));
        const std::string name = (*record).*key;
        if (name.empty()) continue;
        const bool deleted = record->tDeleted != 0;
        WxResult status;
        if (map.count(name) == 0) {
            status = add(std::move(record));
        } else {
            status = update(name, std::move(record));
            if (status == WX_OK && deleted) status = remove(name);
        }
        if (status != WX_OK) return status;
    }
    received = entries.empty() ? 0 : 1;
    return WX_OK;
}

}  // namespace

WxResult SyncEngine::ReadProjects(const Json::Value& answer, int& received) {
    TaskStore& s = *m_env.store;
    return MergeEntries(
        SyncEntries(answer, "projects"), s.Projects(), &ProjectRecord::sName,
        [](const Json::Value& e) { return ReadProject(e); },
        [&s](auto r) { return s.AddProject(std::move(r)); },
        [&s](const std::string& k, auto r) { return s.UpdateProject(k, std::move(r)); },
        [&s](const std::string& k) { return s.DeleteProject(k); }, received);
}

WxResult SyncEngine::ReadContexts(const Json::Value& answer, int& received) {
    TaskStore& s = *m_env.store;
    return MergeEntries(
        SyncEntries(answer, "contexts"), s.Contexts(), &ContextRecord::sName,
        [](const Json::Value& e) { return ReadContext(e); },
        [&s](auto r) { return s.AddContext(std::move(r)); },
        [&s](const std::string& k, auto r) { return s.UpdateContext(k, std::move(r)); },
        [&s](const std::string& k) { return s.RemoveContext(k); }, received);
}

WxResult SyncEngine::ReadTags(const Json::Value& answer, int& received) {
    TaskStore& s = *m_env.store;
    return MergeEntries(
        SyncEntries(answer, "tags"), s.Tags(), &TagRecord::sName,
        [](const Json::Value& e) { return ReadTag(e); },
        [&s](auto r) { return s.AddTag(std::move(r)); },
        [&s](const std::string& k, auto r) { return s.UpdateTag(k, std::move(r)); },
        [&s](const std::string& k) { return s.DeleteTag(k); }, received);
}

WxResult SyncEngine::ReadContacts(const Json::Value& answer, int& received) {
    TaskStore& s = *m_env.store;
    return MergeEntries(
        SyncEntries(answer, "contacts"), s.Contacts(), &ContactRecord::sEmail,
        [](const Json::Value& e) { return ReadContact(e); },
        [&s](auto r) { return s.AddContact(std::move(r)); },
        [&s](const std::string& k, auto r) { return s.UpdateContact(k, std::move(r)); },
        [&s](const std::string& k) { return s.DeleteContact(k); }, received);
}

WxResult SyncEngine::ReadTasks(const Json::Value& answer, int& received) {
    TaskStore& s = *m_env.store;
    const Json::Value& entries = SyncEntries(answer, "tasks");
    for (const Json::Value& entry : entries) {
        const std::string id = ReadText(entry, "id");
        const std::string repeatNo = ReadText(entry, "repeat_no");
        // Without an id the task could never be found, shown or sent again.
        if (id.empty()) continue;
        TaskRecord* stored = nullptr;
        s.FindTask(id, repeatNo, stored);
        WxResult status;
        if (!stored) {
            WireTask read = ReadTaskEntry(entry);
            status = s.AddTask(read.task, false);
        } else if (KeepsLocalEdit(*stored)) {
            continue;
        } else {
            WireTask read = ReadTaskEntry(entry, *stored);
            TaskRecord& t = read.task;
            status = s.ModifyTask(t, false);
            if (status == WX_OK) {
                if (t.tDeleted || t.tArchived)
                    status = s.DeleteTask(id, repeatNo, false);
                else if (t.tTrashed)
                    status = s.TrashTask(id, repeatNo, false, true);
                else if (t.tCompleted)
                    status = s.CompleteTask(id, repeatNo, false, true);
                else
                    status = s.FileTask(id, repeatNo, stored, kFileByState);
            }
        }
        if (status != WX_OK) return status;
    }
    received = entries.empty() ? 0 : 1;
    return WX_OK;
}

WxResult SyncEngine::FetchUserSettings() {
    std::string body;
    WxResult code = MapHttpStatus(m_env.http->HttpGet(Url("/v1/settings"), body));
    if (code != WX_OK) return code;
    Json::Value answer;
    if (!ParseJson(body, answer)) return WX_E_BAD_JSON;
    if (m_env.store->SaveUserInfo(ReadUserSettings(answer)) != WX_OK) RecordStoreError();
    return WX_OK;
}

SyncWorker::SyncWorker(SyncEngine& engine) : m_engine(engine) {}

SyncWorker::~SyncWorker() {
    Stop();
}

void SyncWorker::Start() {
    if (m_thread.joinable()) return;
    m_bStop = false;
    m_thread = std::thread([this] { SyncWorkerProc(); });
}

void SyncWorker::Stop() {
    if (!m_thread.joinable()) return;
    m_bStop = true;
    g_hSyncEvent.Interrupt();
    m_thread.join();
}

void SyncWorker::SyncWorkerProc() {
    if (m_engine.Environment().threadStart) m_engine.Environment().threadStart();
    SyncReport* report = m_engine.Environment().report;
    if (m_engine.Environment().updateCheck) m_engine.Environment().updateCheck();
    g_bLoginDlgShown = 0;
    int received = 0;
    while (true) {
        if (received && report) report->SetNewData(1);
        received = 0;
        if (!g_hSyncEvent.Wait([this] { return m_bStop.load(); }) || m_bStop) break;
        if (report) report->SetSyncDone(0);
        m_engine.PushLocalChanges();
        if (m_bStop) break;
        m_engine.PullRemoteChanges(received);
        if (report) report->SetSyncDone(1);
        if (m_bStop) break;
    }
    CloseHttpConnections();
}

}  // namespace wexo
