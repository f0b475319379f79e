/*
 * Runs the two halves of a sync cycle against the service and merges what comes back into the task
 * store. SyncWorker drives a cycle each time g_hSyncEvent fires. A cycle first pushes every marked
 * project, context and task; tasks go out over a RequestPool, each with the revision its local
 * change started from, so a refused push can be merged and sent again. It then pulls everything
 * updated since the last sync and merges it in one store transaction, either entry by entry from a
 * stream or from a parsed document; a failed merge reloads the store. Bodies accepted in the push
 * are kept in m_pushedBodies, so the pull can tell an entry that only echoes them from one that
 * meets a newer local change.
 */
#include "sync/sync_engine.h"

#include <algorithm>

#include "request_pool.h"
#include "sync/http_client.h"
#include "sync/net_status.h"
#include "sync/query_text.h"
#include "sync/service_addresses.h"
#include "sync/task_merge.h"
#include "wire/answer_stream.h"
#include "wire/record_readers.h"
#include "wire/record_writers.h"
#include "wire/revisions.h"
#include "wire/settings_answer.h"
#include "wire/wire_time.h"

namespace wexo {

// Set while a login dialog is open, and PromptRelogin then declines to ask again; the worker
// clears it as it starts.
std::atomic<int> g_bLoginDlgShown{0};
// Progress of the task push for the user interface. A value of -1 in g_nPushDone means no push is
// being counted, and PushLocalChanges only takes over both counters when it finds that value.
std::atomic<int> g_nPushTotal{-1};
std::atomic<int> g_nPushDone{-1};
// Set to 1 by a counted push when a task post fails.
std::atomic<int> g_bPushFailed{0};
// Wakes the worker for one cycle; Stop interrupts it so the worker's wait returns.
AutoResetEvent g_hSyncEvent;

namespace {

// A refused push is merged and sent again at most this often in one cycle;
// a task changed elsewhere even faster goes out in the next cycle.
constexpr int kMergeRounds = 3;

// The push reports the last non-zero code it met.
void Keep(WxResult& result, WxResult code) {
    if (code != WX_OK) result = code;
}

// The time of a task's last edit here, as the merge compares it.
UnixTime LocalEditTime(const TaskRecord& task, const TaskBase& base) {
    // Example: a task stored with tUpdated 100 whose base records an edit at 130 merges as edited
    // at 130.
    return std::max(task.tUpdated, base.tEdited);
}

// An entry read over an empty record, completed with what a read over the
// stored task keeps of it: its mark, and the rule and lists the entry did
// not carry.
void OverStored(WireTask& read, const TaskRecord& stored) {
    TaskRecord& t = read.task;
    t.sStatusLog = stored.sStatusLog;
    // Each flag says whether the entry carried that part; a part it left out is taken from the
    // stored task rather than left empty from the blank record.
    if (!read.bRepeater) {
        t.nCycle = stored.nCycle;
        t.tEndsOn = stored.tEndsOn;
        t.sMode = stored.sMode;
        t.sDate = stored.sDate;
        t.sDay = stored.sDay;
        t.sMonth = stored.sMonth;
        t.sWeek = stored.sWeek;
    }
    if (!read.bAssignment) {
        t.sAssignmentAutocomplete = stored.sAssignmentAutocomplete;
        t.sAssignmentAttribute = stored.sAssignmentAttribute;
        t.vAssignItems = stored.vAssignItems;
    }
    if (!read.bReminders) t.vReminders = stored.vReminders;
    if (!read.bTags) t.vTags = stored.vTags;
}

}  // namespace

// One task to post: its key, its JSON body, and the service revision the local change started
// from, which is sent as the base-revision header. A merge after a refusal replaces both the body
// and the revision.
struct SyncEngine::TaskPush {
    TaskKey key;
    std::string body;
    std::int64_t nRevision = 0;
};

// The last sync time is formatted as wire time, escaped for the query, and appended to the sync
// URL.
std::string UpdatedAfterQuery(UnixTime lastSync) {
    return "?updated_after=" + EscapeQueryText(FormatWireTime(lastSync).asString());
}

SyncEngine::SyncEngine(SyncEnvironment environment) : m_env(std::move(environment)) {}

SyncEngine::~SyncEngine() = default;

std::string SyncEngine::Url(const char* path) const {
    return ServiceUrl(m_env.sApiBase, path);
}

void SyncEngine::RecordStoreError() {
    RecordStoreError(m_env.store->LastError());
}

void SyncEngine::RecordStoreError(const std::string& text) {
    // Push threads and the pull both record errors, so the text is written under the push mutex.
    std::lock_guard lock(m_pushMutex);
    m_sStoreError = text;
}

bool SyncEngine::PromptRelogin() {
    // When a dialog is already shown, no second prompt is made and the caller stops retrying.
    // Otherwise the result is true only when the relogin callback exists and reports success, and
    // the caller then sends the request again.
    if (g_bLoginDlgShown) return false;
    return m_env.relogin && m_env.relogin();
}

WxResult SyncEngine::PushTask(const std::string& body, const std::string& url) {
    return MapHttpStatus(m_env.http->HttpPost(url, body));
}

std::string SyncEngine::PushBody(const TaskRecord& task, UnixTime edited) const {
    // The task's own tUpdated goes out unless the local edit time is later. With tUpdated 100, an
    // edit at 130 sends a copy carrying 130, while an edit at 90 sends the task as stored.
    if (edited <= task.tUpdated) return TaskToJson(task);
    TaskRecord sent = task;
    sent.tUpdated = edited;
    return TaskToJson(sent);
}

// Posts marked projects, contexts and tasks in that order and returns the last failure met, or
// WX_OK when there was none.
WxResult SyncEngine::PushLocalChanges() {
    TaskStore& store = *m_env.store;
    WxResult result = WX_OK;
    {
        std::lock_guard lock(m_pushMutex);
        // Bodies accepted in the previous cycle are dropped, so PushedUnchanged only matches what
        // this cycle sent.
        m_pushedBodies.clear();
    }

    std::vector<ProjectRecord> projects;
    // A non-zero status is a failure; nothing is pushed when the marked projects cannot be read.
    if (WxResult status = store.MarkedProjects(projects)) {
        RecordStoreError();
        return status;
    }
    const std::string projectsUrl = Url("/v1/projects");
    for (const ProjectRecord& project : projects) {
        const std::string body = ProjectToJson(project);
        WxResult code;
        do {
            // An unauthorized answer asks for a login again, and the post is repeated while the
            // user logs in.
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
        // Contexts are posted once with no login retry, and their marks too are cleared whatever
        // the answer.
        Keep(result, MapHttpStatus(m_env.http->HttpPost(contextsUrl, ContextToJson(context))));
        if (store.ClearContextMark(context.sName) != WX_OK) RecordStoreError();
    }

    // The bodies are made under the lock: a copy of a task would point at
    // reminders that a change on the user interface thread may free meanwhile.
    std::vector<TaskPush> pushes;
    {
        std::lock_guard lock(store.Mutex());
        for (const TaskMap* map : {&store.ActiveTasks(), &store.CompletedTasks(),
                                   &store.TrashTasks(), &store.RemovedTasks()}) {
            for (const auto& [key, task] : *map) {
                // Only marked tasks, those with a non-empty status log, have local changes to
                // send. Tasks from all four maps go out, removed ones included.
                if (task->sStatusLog.empty()) continue;
                TaskBase base;
                // A base that cannot be read is recorded as a store error, and the task is still
                // sent.
                if (store.ReadTaskBase(key, base) != WX_OK) RecordStoreError();
                pushes.push_back({key, PushBody(*task, base.tEdited), base.nRevision});
            }
        }
    }
    // Only when g_nPushDone is -1 does this push count its progress; otherwise the counters are
    // left as they are.
    const bool watched = g_nPushDone == -1;
    if (watched) {
        g_nPushTotal = static_cast<int>(pushes.size());
        g_nPushDone = 0;
    }
    const std::string tasksUrl = Url("/v1/tasks");
    std::vector<WxResult> codes(pushes.size(), WX_OK);
    // Each index writes only its own slot of codes, so the pool threads need no lock for it; the
    // progress counters are atomics.
    auto push = [&](std::size_t i) {
        codes[i] = PushOneTask(pushes[i], tasksUrl);
        if (watched) {
            if (codes[i] != WX_OK) g_bPushFailed = 1;
            ++g_nPushDone;
        }
    };
    // The first goes alone, so that a question for credentials (of the
    // proxy, of the secret store) comes once; the rest go several at a time.
    if (!pushes.empty()) push(0);
    // With nPushConnections of 4, the pool has 3 helpers and the calling thread joins them, so up
    // to 4 posts run at once. The pool is made once and kept for later cycles.
    if (pushes.size() > 1 && m_env.nPushConnections > 1) {
        if (!m_pool)
            m_pool = std::make_unique<RequestPool>(m_env.nPushConnections - 1, m_env.threadStart);
        // Pool indices start at 0, so each is shifted by one past the task sent alone.
        m_pool->Run(pushes.size() - 1, [&](std::size_t i) { push(i + 1); });
    } else {
        for (std::size_t i = 1; i < pushes.size(); ++i) push(i);
    }
    // Task codes are folded in index order after the projects and contexts, so when any task
    // failed, the last failing task decides the result.
    for (WxResult code : codes) Keep(result, code);
    return result;
}

WxResult SyncEngine::PushOneTask(TaskPush& push, const std::string& url) {
    // Each round posts the current body. A 409 answer whose merge succeeds sends the merged body
    // again, at most kMergeRounds times, so a task gets at most four posts.
    for (int round = 0;; ++round) {
        std::string answer;
        RequestExtras extras;
        extras.vHeaders = {std::string(kBaseRevisionHeader) + ": " +
                           std::to_string(push.nRevision)};
        extras.answerBody = &answer;
        const int status = m_env.http->HttpPost(url, push.body, extras);
        const WxResult code = MapHttpStatus(status);
        // A 409 after the last round, or one whose answer cannot be merged, falls through and
        // returns its mapped code.
        if (status == 409 && round < kMergeRounds && MergeRefusedPush(push, answer)) continue;
        if (status != 200) return code;

        // The service's copy is now the one sent, at the revision it names
        // (a service that keeps none names none).
        Json::Value accepted;
        // An answer that does not parse reads as revision 0, and then no base is recorded.
        const std::int64_t revision = ParseJson(answer, accepted) ? ReadRevision(accepted) : 0;
        if (revision > 0) {
            Json::Value sent;
            if (ParseJson(push.body, sent)) {
                // The sent body is read back over an empty record, so the base recorded holds what
                // was sent.
                WireTask pushed = ReadTaskEntry(sent, TaskRecord(), WireForm::Request);
                if (m_env.store->RecordPushedBase(pushed.task, revision) != WX_OK)
                    RecordStoreError();
            }
        }
        std::lock_guard lock(m_pushMutex);
        // The body is recorded only on success. A task whose push failed has no body here, so the
        // pull merges its entry instead of taking it.
        m_pushedBodies[push.key] = std::move(push.body);
        return WX_OK;
    }
}

// The service holds a newer copy than the one the local changes started
// from: the changes are merged into it, and the merged task is what goes out.
bool SyncEngine::MergeRefusedPush(TaskPush& push, const std::string& answer) {
    Json::Value entry;
    // A false result makes the caller return the refusal's code. An answer that is not an object,
    // has no positive revision, or names another task cannot be merged.
    if (!ParseJson(answer, entry) || !entry.isObject()) return false;
    const std::int64_t revision = ReadRevision(entry);
    WireTask current = ReadTaskEntry(entry);
    if (revision <= 0 || KeyOf(current.task) != push.key) return false;

    TaskStore& store = *m_env.store;
    std::lock_guard lock(store.Mutex());
    TaskRecord* stored = nullptr;
    // A task that cannot be found ends the retries without a store error being recorded.
    if (store.FindTask(push.key.first, push.key.second, stored) != WX_OK) return false;
    TaskBase base;
    if (store.ReadTaskBase(push.key, base) != WX_OK) {
        RecordStoreError();
        return false;
    }
    // The local side is dated by LocalEditTime and the remote by the service copy's tUpdated.
    // Without a stored base copy, every differing field falls to the later edit.
    WireTask merged =
        MergeTask({*stored, LocalEditTime(*stored, base)}, base.bCopy ? &base.copy : nullptr,
                  {current.task, current.task.tUpdated});
    if (store.StoreMergedTask(merged.task, current.task, revision) != WX_OK) {
        RecordStoreError();
        return false;
    }
    // The body is rebuilt from the stored task after the merged result has been stored. The next
    // post names the revision of the copy just merged, so a second 409 means the service changed
    // again.
    push.body = PushBody(*stored, base.tEdited);
    push.nRevision = revision;
    return true;
}

// True only when this cycle posted the task and the body built now is unchanged, so a later local
// edit makes it false.
bool SyncEngine::PushedUnchanged(const TaskRecord& stored, UnixTime edited) {
    std::string pushed;
    {
        std::lock_guard lock(m_pushMutex);
        auto it = m_pushedBodies.find(KeyOf(stored));
        if (it == m_pushedBodies.end()) return false;
        // The body is copied out so the comparison runs outside the push mutex.
        pushed = it->second;
    }
    return pushed == PushBody(stored, edited);
}

namespace {

// Hands the streamed entries to the engine's merge of one entry each.
class MergeVisitor : public SyncAnswerVisitor {
public:
    MergeVisitor(TaskStore& store, int* flags, std::function<WxResult(ProjectRecord&)> project,
                 std::function<WxResult(ContextRecord&)> context,
                 std::function<WxResult(TagRecord&)> tag,
                 std::function<WxResult(ContactRecord&)> contact,
                 std::function<WxResult(WireTask&, std::int64_t, TaskRecord*)> task)
        : m_store(store),
          m_flags(flags),
          m_project(std::move(project)),
          m_context(std::move(context)),
          m_tag(std::move(tag)),
          m_contact(std::move(contact)),
          m_task(std::move(task)) {}

    bool Project(ProjectRecord& p) override { return Ok(m_project(p)); }
    bool Context(ContextRecord& c) override { return Ok(m_context(c)); }
    bool Tag(TagRecord& t) override { return Ok(m_tag(t)); }
    bool Contact(ContactRecord& c) override { return Ok(m_contact(c)); }
    bool Task(WireTask& read, std::int64_t revision) override {
        // Without an id the task could never be found, shown or sent again.
        if (read.task.sId.empty()) return true;
        TaskRecord* stored = nullptr;
        // stored starts null, so a task the lookup does not set is handled as one not held here.
        m_store.FindTask(read.task.sId, read.task.sRepeatNo, stored);
        if (stored) OverStored(read, *stored);
        // Ok keeps the status of the last callback; a failure returns false and stops the stream
        // read.
        return Ok(m_task(read, revision, stored));
    }
    bool CollectionDone(const char* collection, std::size_t entries) override {
        // The order matches the flags of FinishMerge and MergeAnswer, projects at 0 through tasks
        // at 4; a collection with any other name sets no flag.
        static const char* const kOrder[] = {"projects", "contexts", "tags", "contacts", "tasks"};
        for (int i = 0; i < 5; ++i)
            if (std::string_view(collection) == kOrder[i]) m_flags[i] = entries > 0 ? 1 : 0;
        return true;
    }

    WxResult Status() const { return m_status; }

private:
    bool Ok(WxResult status) {
        m_status = status;
        return status == WX_OK;
    }

    TaskStore& m_store;
    int* m_flags;
    std::function<WxResult(ProjectRecord&)> m_project;
    std::function<WxResult(ContextRecord&)> m_context;
    std::function<WxResult(TagRecord&)> m_tag;
    std::function<WxResult(ContactRecord&)> m_contact;
    std::function<WxResult(WireTask&, std::int64_t, TaskRecord*)> m_task;
    WxResult m_status = WX_OK;
};

}  // namespace

WxResult SyncEngine::PullRemoteChanges(int& received) {
    TaskStore& store = *m_env.store;
    received = 0;
    // A sync time that cannot be read is recorded, and the pull goes on with whatever LastSync
    // then holds.
    if (store.ReadSyncTime() != WX_OK) RecordStoreError();

    std::string url = Url("/v1/sync_many");
    // A LastSync of 0 asks for everything; a later one asks only for entries updated after it.
    if (store.LastSync() > 0) url += UpdatedAfterQuery(store.LastSync());

    std::string body;
    RequestExtras extras;
    extras.vHeaders = {std::string(kRevisionsHeader) + ": 1"};
    // Spare capacity past the body is left for the stream reader, which reads the answer in place.
    extras.nSpareCapacity = SyncAnswerStream::Padding();
    WxResult code;
    do {
        body.clear();
        code = MapHttpStatus(m_env.http->HttpGet(url, body, extras));
    } while (code == WX_E_NET_UNAUTHORIZED && PromptRelogin());
    // A successful empty body returns WX_OK with nothing merged and received still 0.
    if (code != WX_OK || body.empty()) return code;

    // Called under the lock when the merge failed.
    auto undo = [&](WxResult status) {
        if (status == WX_OK) return status;
        RecordStoreError();
        // Nothing of the merge was committed: memory goes back to what the
        // file holds, the last sync time with it, so the next pull asks for
        // the same period again.
        if (store.ReloadStore() != WX_OK) RecordStoreError();
        received = 1;  // the lists must be rebuilt
        g_nLastNetError = status;
        return status;
    };
    {
        // Read in place, entry by entry; text the stream reader does not
        // take is read as a document, as before.
        SyncAnswerStream stream(body);
        // Whether Check accepts the text decides the path; text it refuses is parsed whole below.
        if (stream.Check()) {
            std::lock_guard lock(store.Mutex());
            // The merge, and any reload after it fails, run under the store mutex.
            return undo(MergeStream(stream, received));
        }
    }
    Json::Value answer;
    if (!ParseJson(body, answer) || !IsSyncAnswer(answer)) {
        // A 200 whose body is not the answer is a failed sync for the status line.
        g_nLastNetError = WX_E_BAD_JSON;
        return WX_E_BAD_JSON;
    }
    std::string().swap(body);  // the parsed answer is all the merge needs
    std::lock_guard lock(store.Mutex());
    return undo(MergeAnswer(answer, received));
}

WxResult SyncEngine::FinishMerge(std::function<WxResult(int* flags)> readAll, UnixTime serverTime,
                                 int& received) {
    TaskStore& store = *m_env.store;
    // The entries and the server's time go into one transaction, so the sync time only advances
    // with a commit of the entries it covers.
    StoreTransaction transaction(store);
    WxResult status = transaction.Status();
    int flags[5] = {};
    if (status == WX_OK) status = readAll(flags);
    if (status == WX_OK) status = store.WriteSyncTime(serverTime);
    if (status == WX_OK) status = transaction.Commit();
    if (status != WX_OK) return status;
    // received only gains flags after the commit; a failed merge leaves it to the caller's undo.
    for (int flag : flags) received |= flag;
    return WX_OK;
}

WxResult SyncEngine::MergeAnswer(const Json::Value& answer, int& received) {
    return FinishMerge(
        [&](int* flags) {
            // Collections are merged in the order projects, contexts, tags, contacts, tasks, each
            // filling its own flag, and the first failure ends the read.
            WxResult status = ReadProjects(answer, flags[0]);
            if (status == WX_OK) status = ReadContexts(answer, flags[1]);
            if (status == WX_OK) status = ReadTags(answer, flags[2]);
            if (status == WX_OK) status = ReadContacts(answer, flags[3]);
            if (status == WX_OK) status = ReadTasks(answer, flags[4]);
            return status;
        },
        SyncServerTime(answer), received);
}

// Each streamed entry is moved into its merge as soon as it is read, instead of after the whole
// answer is parsed.
WxResult SyncEngine::MergeStream(SyncAnswerStream& answer, int& received) {
    return FinishMerge(
        [&](int* flags) -> WxResult {
            MergeVisitor visitor(
                *m_env.store, flags,
                [this](ProjectRecord& p) {
                    return MergeProject(std::make_unique<ProjectRecord>(std::move(p)));
                },
                [this](ContextRecord& c) {
                    return MergeContext(std::make_unique<ContextRecord>(std::move(c)));
                },
                [this](TagRecord& t) {
                    return MergeTag(std::make_unique<TagRecord>(std::move(t)));
                },
                [this](ContactRecord& c) {
                    return MergeContact(std::make_unique<ContactRecord>(std::move(c)));
                },
                [this](WireTask& t, std::int64_t revision, TaskRecord* stored) {
                    return MergeTaskEntry(t, revision, stored);
                });
            if (answer.Read(visitor)) return WX_OK;
            // A false read while every callback succeeded means a malformed stream, reported as
            // bad JSON.
            return visitor.Status() != WX_OK ? visitor.Status() : WX_E_BAD_JSON;
        },
        answer.ServerTime(), received);
}

namespace {

// The shared pattern of the side-list merges. An entry without its key
// names nothing that could be stored or found again: it is skipped.
template <typename Record, typename Add, typename Update, typename Remove>
WxResult MergeNamed(std::unique_ptr<Record> record,
                    const std::map<std::string, std::unique_ptr<Record>>& map,
                    std::string Record::*key, Add add, Update update, Remove remove) {
    // The key is copied before the record is moved away, and so is the deletion flag.
    const std::string name = (*record).*key;
    if (name.empty()) return WX_OK;
    const bool deleted = record->tDeleted != 0;
    // A name not yet present is added as it comes. A name already present is updated and then,
    // when the entry carries a deletion time, removed.
    if (map.count(name) == 0) return add(std::move(record));
    WxResult status = update(name, std::move(record));
    if (status == WX_OK && deleted) status = remove(name);
    return status;
}

template <typename Read, typename Merge>
WxResult EachEntry(const Json::Value& entries, Read read, Merge merge, int& received) {
    for (const Json::Value& entry : entries) {
        if (WxResult status = merge(read(entry))) return status;
    }
    // received is 1 only when the collection had entries; a failure returns before it is set.
    received = entries.empty() ? 0 : 1;
    return WX_OK;
}

}  // namespace

// Each merge takes ownership of the record; a record with an empty key is dropped, and any other
// record is handed to the store.
WxResult SyncEngine::MergeProject(std::unique_ptr<ProjectRecord> project) {
    TaskStore& s = *m_env.store;
    return MergeNamed(
        std::move(project), s.Projects(), &ProjectRecord::sName,
        [&s](auto r) { return s.AddProject(std::move(r)); },
        [&s](const std::string& k, auto r) { return s.UpdateProject(k, std::move(r)); },
        [&s](const std::string& k) { return s.DeleteProject(k); });
}

WxResult SyncEngine::MergeContext(std::unique_ptr<ContextRecord> context) {
    TaskStore& s = *m_env.store;
    return MergeNamed(
        std::move(context), s.Contexts(), &ContextRecord::sName,
        [&s](auto r) { return s.AddContext(std::move(r)); },
        [&s](const std::string& k, auto r) { return s.UpdateContext(k, std::move(r)); },
        [&s](const std::string& k) { return s.RemoveContext(k); });
}

WxResult SyncEngine::MergeTag(std::unique_ptr<TagRecord> tag) {
    TaskStore& s = *m_env.store;
    return MergeNamed(
        std::move(tag), s.Tags(), &TagRecord::sName,
        [&s](auto r) { return s.AddTag(std::move(r)); },
        [&s](const std::string& k, auto r) { return s.UpdateTag(k, std::move(r)); },
        [&s](const std::string& k) { return s.DeleteTag(k); });
}

WxResult SyncEngine::MergeContact(std::unique_ptr<ContactRecord> contact) {
    TaskStore& s = *m_env.store;
    // Contacts are keyed by email address rather than by name.
    return MergeNamed(
        std::move(contact), s.Contacts(), &ContactRecord::sEmail,
        [&s](auto r) { return s.AddContact(std::move(r)); },
        [&s](const std::string& k, auto r) { return s.UpdateContact(k, std::move(r)); },
        [&s](const std::string& k) { return s.DeleteContact(k); });
}

WxResult SyncEngine::ReadProjects(const Json::Value& answer, int& received) {
    return EachEntry(
        SyncEntries(answer, "projects"),
        [](const Json::Value& e) { return std::make_unique<ProjectRecord>(ReadProject(e)); },
        [this](auto r) { return MergeProject(std::move(r)); }, received);
}

WxResult SyncEngine::ReadContexts(const Json::Value& answer, int& received) {
    return EachEntry(
        SyncEntries(answer, "contexts"),
        [](const Json::Value& e) { return std::make_unique<ContextRecord>(ReadContext(e)); },
        [this](auto r) { return MergeContext(std::move(r)); }, received);
}

WxResult SyncEngine::ReadTags(const Json::Value& answer, int& received) {
    return EachEntry(
        SyncEntries(answer, "tags"),
        [](const Json::Value& e) { return std::make_unique<TagRecord>(ReadTag(e)); },
        [this](auto r) { return MergeTag(std::move(r)); }, received);
}

WxResult SyncEngine::ReadContacts(const Json::Value& answer, int& received) {
    return EachEntry(
        SyncEntries(answer, "contacts"),
        [](const Json::Value& e) { return std::make_unique<ContactRecord>(ReadContact(e)); },
        [this](auto r) { return MergeContact(std::move(r)); }, received);
}

WxResult SyncEngine::ReadTasks(const Json::Value& answer, int& received) {
    TaskStore& s = *m_env.store;
    const Json::Value& entries = SyncEntries(answer, "tasks");
    for (const Json::Value& entry : entries) {
        const std::string id = ReadText(entry, "id");
        // Without an id the task could never be found, shown or sent again.
        if (id.empty()) continue;
        TaskRecord* stored = nullptr;
        s.FindTask(id, ReadText(entry, "repeat_no"), stored);
        // A known task is read over its stored record, so parts the entry leaves out keep their
        // stored values; a new task is read over an empty record.
        WireTask read = stored ? ReadTaskEntry(entry, *stored) : ReadTaskEntry(entry);
        if (WxResult status = MergeTaskEntry(read, ReadRevision(entry), stored)) return status;
    }
    received = entries.empty() ? 0 : 1;
    return WX_OK;
}

WxResult SyncEngine::MergeTaskEntry(WireTask& read, std::int64_t revision, TaskRecord* stored) {
    TaskStore& s = *m_env.store;
    // A task that is not stored, or one with no mark, has no local change, so the service copy is
    // applied as it is.
    if (!stored || stored->sStatusLog.empty()) return s.ApplyServiceTask(read.task, revision);
    TaskBase base;
    if (WxResult status = s.ReadTaskBase(KeyOf(*stored), base)) return status;
    // An entry that only follows this cycle's accepted push, with no local edit since, is applied
    // as the service's copy.
    if (PushedUnchanged(*stored, base.tEdited)) return s.ApplyServiceTask(read.task, revision);
    // Changed here since it was sent (or its push failed): merged with the
    // service's copy, and sent in the next cycle. A copy the local changes
    // already started from brings nothing new.
    if (revision > 0 && revision == base.nRevision) return WX_OK;
    WireTask merged = MergeTask({*stored, LocalEditTime(*stored, base)},
                                base.bCopy ? &base.copy : nullptr, {read.task, read.task.tUpdated});
    // The merged task is stored together with the service copy and its revision.
    return s.StoreMergedTask(merged.task, read.task, revision);
}

WxResult SyncEngine::FetchUserSettings() {
    std::string body;
    WxResult code = MapHttpStatus(m_env.http->HttpGet(Url("/v1/settings"), body));
    if (code != WX_OK) return code;
    Json::Value answer;
    if (!ParseJson(body, answer)) return WX_E_BAD_JSON;
    // A failure to save the settings is recorded but does not fail the fetch.
    if (m_env.store->SaveUserInfo(ReadUserSettings(answer)) != WX_OK) RecordStoreError();
    return WX_OK;
}

SyncWorker::SyncWorker(SyncEngine& engine) : m_engine(engine) {}

SyncWorker::~SyncWorker() {
    Stop();
}

void SyncWorker::Start() {
    // A worker that is already running is left as it is; a new one starts with the stop flag
    // cleared.
    if (m_thread.joinable()) return;
    m_bStop = false;
    m_thread = std::thread([this] { SyncWorkerProc(); });
}

void SyncWorker::Stop() {
    if (!m_thread.joinable()) return;
    // The flag is set before the event is interrupted, so the woken wait sees it and the thread
    // can be joined.
    m_bStop = true;
    g_hSyncEvent.Interrupt();
    m_thread.join();
}

void SyncWorker::SyncWorkerProc() {
    // The thread-start hook and the update check run once on the worker thread, before the first
    // wait.
    if (m_engine.Environment().threadStart) m_engine.Environment().threadStart();
    SyncReport* report = m_engine.Environment().report;
    if (m_engine.Environment().updateCheck) m_engine.Environment().updateCheck();
    g_bLoginDlgShown = 0;
    int received = 0;
    while (true) {
        // New data from the previous cycle is reported before the next wait.
        if (received && report) report->SetNewData(1);
        received = 0;
        // The worker ends when Wait returns false or when the stop flag is set.
        if (!g_hSyncEvent.Wait([this] { return m_bStop.load(); }) || m_bStop) break;
        if (report) report->SetSyncDone(0);
        // The push comes before the pull, so the pull can check its entries against the bodies
        // this push had accepted; neither result is examined here.
        m_engine.PushLocalChanges();
        if (m_bStop) break;
        m_engine.PullRemoteChanges(received);
        if (report) report->SetSyncDone(1);
        if (m_bStop) break;
    }
    CloseHttpConnections();
}

}  // namespace wexo
