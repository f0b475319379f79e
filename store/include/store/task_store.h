#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/result.h"
#include "store/cppsqlite3.h"
#include "store/records.h"

// A value bound to a "?" of a statement.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string_view>;

// Doubles every single quote, for text written inside '...' in SQL.
std::string QuoteSql(std::string_view text);

// A task's identity: (sId, sRepeatNo).
using TaskKey = std::pair<std::string, std::string>;
inline TaskKey KeyOf(const TaskRecord& t) {
    return {t.sId, t.sRepeatNo};
}

class TaskRecordPool;

// Gives a stored record back to the pool it came from.
struct TaskRecordDeleter {
    TaskRecordPool* pool = nullptr;  // null: a record of its own allocation
    void operator()(TaskRecord* task) const;
};
using TaskPtr = std::unique_ptr<TaskRecord, TaskRecordDeleter>;

using TaskMap = std::map<TaskKey, TaskPtr>;

// Which of the four collections holds a task.
enum class TaskCollection { kNone, kActive, kCompleted, kTrash, kRemoved };

struct TaskKeyHash {
    size_t operator()(const TaskKey& key) const {
        const size_t h = std::hash<std::string>()(key.first);
        return h ^
               (std::hash<std::string>()(key.second) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }
};

// How FileTask places a record.
enum FileKind {
    kFileByState = 0,      // removed, trash, completed or active by its times
    kFileByTrash = 1,      // trash or active
    kFileByCompleted = 2,  // completed or active
    kFileRemoved = 3,      // removed
};

// What the store knows of the service's copy of a task: the copy the local
// changes since the last sync started from (their base in a three-way
// merge), its revision at the service, and when the task last changed here.
struct TaskBase {
    std::int64_t nRevision = 0;  // 0: the service's revision is not known
    wexo::UnixTime tEdited = 0;  // 0: no local change recorded
    bool bCopy = false;          // false: the copy is not known
    TaskRecord copy;             // its links point into the lists below
    std::vector<std::unique_ptr<ReminderRecord>> reminders;
    std::vector<std::unique_ptr<AssignItem>> assignItems;
};

// Told of the user's changes of tasks (those made with the local flag), so
// that they can be taken back: before a stored task changes, and after a new
// one was added. Called under the store lock; it must not change the store.
class LocalChangeObserver {
public:
    virtual ~LocalChangeObserver() = default;
    virtual void BeforeLocalChange(const TaskRecord& stored) = 0;
    virtual void AfterLocalAdd(const TaskRecord& added) = 0;
};

inline constexpr const char* kLegacyDbFile = "wexo.db";
inline constexpr const char* kCurrentDbFile = "wexo.utf8.db";
inline constexpr const char* kBackupDbFile = "wexo.backup.db";
// The undo journal's own file beside the database, whose tables it leaves
// as they are.
inline constexpr const char* kUndoDbFile = "wexo.undo.db";

// The local store of one session: the database connection and file, the
// in-memory collections, and the state that belongs to them (the lock, the
// text flag, the last sync time, the last error).
//
// Record lifetime. Records are owned here. A change may free a record or
// its links (a wipe, a reload after a failed merge, a side-list update, a
// task filed over another under the same key, a modify replacing reminders
// and assignments). Every change raises Generation() under the lock. Whatever
// keeps record pointers across a turn of the event loop either keeps task
// keys and looks them up again, or checks Generation() while it holds the
// lock and rebuilds when it moved; without the lock it reads only copies.
// The user interface thread never waits for the lock: it tries it and keeps
// what it shows while a merge holds it.
class TaskStore {
public:
    explicit TaskStore(std::string dataDir);
    TaskStore(const TaskStore&) = delete;
    TaskStore& operator=(const TaskStore&) = delete;
    ~TaskStore();

    // Guards the collections. Every change takes it blocking; readers on the
    // user interface thread only try it. Re-entrant within a thread.
    std::recursive_mutex& Mutex() const { return m_csStore; }

    // Raised under the lock by every change of the collections.
    std::uint64_t Generation() const { return m_nGeneration.load(std::memory_order_acquire); }
    // Appends the keys of the tasks changed after generation `since` (a key
    // may repeat). False when changes since then are no longer known one by
    // one (a wipe, a reload, or too many changes): rebuild from scratch.
    // Call under the lock.
    bool ChangedTasksSince(std::uint64_t since, std::vector<TaskKey>& keys) const;

    // The message of the last failed statement.
    std::string LastError() const;

    // Database file and schema. OpenDatabase refuses a file of another
    // program (WX_E_DB_FOREIGN, the connection closed, the file untouched,
    // LastError() naming it and why).
    WxResult OpenDatabaseFile(bool open);
    WxResult OpenDatabase();
    WxResult CreateSchema();
    void ResetStore();
    WxResult WriteSyncTime(std::int64_t t);
    WxResult ReadSyncTime();
    // The cached time of the last sync; 0 at the start and after a wipe.
    std::int64_t LastSync() const { return m_tLastSync.load(); }
    // True while the open file holds UTF-8 text; false for a legacy file.
    bool Utf8Text() const { return m_bUtf8Text.load(); }
    std::string DecodeStoredText(const std::string& text) const;
    // The code page of text columns: null for UTF-8 files.
    const char* StoredTextCodePage() const;
    // The code page of legacy files; by default the one of the user's locale.
    void SetLegacyCodePage(std::string codePage) { m_sLegacyCodePage = std::move(codePage); }
    // Commits are no longer flushed to disk: for test fixtures and benchmarks
    // that fill stores, never for a user's data.
    void RelaxDurability();
    // For a program that makes a change or two and ends (wexo-cli): every
    // commit reaches the disk before it returns, and closing leaves the
    // write-ahead log for the next run to fold in, instead of copying it into
    // the file and flushing both at every exit.
    void FlushEachCommit();

    // Tasks. Every change takes the lock, writes the row and its link rows
    // in one transaction, and changes memory only after the commit. The
    // local flag is 1 for the user's changes (they are marked for sync) and
    // 0 for the service's data (the mark is cleared).
    //
    // Add and Modify copy the reminders and assignments the record points
    // to; on success the caller's record equals the stored one, its link
    // pointers pointing at the store's copies. Stored records keep their
    // address until they leave the store (a wipe or the end of the session).
    WxResult LoadStore();
    WxResult LoadTaskTags();
    WxResult LoadReminders();
    WxResult LoadAssignItems();
    WxResult LoadTasks();
    WxResult FindTask(const std::string& id, const std::string& repeatNo, TaskRecord*& task) const;
    // The collection that holds the task (kNone when none does) and, when
    // asked for, its record: one lookup, whatever the collection.
    TaskCollection LocateTask(std::string_view id, std::string_view repeatNo,
                              TaskRecord** task = nullptr) const;
    WxResult FileTask(const std::string& id, const std::string& repeatNo, TaskRecord* task,
                      int kind);
    WxResult AddTask(TaskRecord& task, bool local);
    WxResult ModifyTask(TaskRecord& task, bool local);
    WxResult CompleteTask(const std::string& id, const std::string& repeatNo, bool local,
                          bool complete);
    WxResult TrashTask(const std::string& id, const std::string& repeatNo, bool local, bool trash);
    WxResult DeleteTask(const std::string& id, const std::string& repeatNo, bool local);
    WxResult ArchiveTask(const std::string& id, const std::string& repeatNo, bool local);
    // Each rewrites one kind of link rows of the task; without clearFirst
    // the task is known to have none yet.
    WxResult WriteAssignItems(const TaskRecord& task, bool clearFirst = true);
    WxResult WriteReminders(const TaskRecord& task, bool clearFirst = true);
    WxResult WriteTaskTags(const TaskRecord& task, bool clearFirst = true);
    WxResult SaveUserInfo(const UserInfo& info);

    // The service's copies of tasks, kept in a table of their own that older
    // versions ignore. Every local change of a task records its time there,
    // and, when the task had no local change yet, its copy before the change.
    //
    // ReadTaskBase: the base of a task. A task without local changes is its
    // own copy.
    WxResult ReadTaskBase(const TaskKey& key, TaskBase& base);
    // The service's copy of a task at `revision`, stored as the service's
    // data is (no mark; a deleted or trashed task gets the time of now, an
    // Inbox task no start time) and remembered as the task's base. Inside a
    // transaction of the caller's it adds no savepoint of its own: when it
    // fails, the caller rolls back and reloads.
    WxResult ApplyServiceTask(TaskRecord& task, std::int64_t revision);
    // A task merged from local changes and the service's copy `service` at
    // `revision`: stored with the local mark (it still has to be sent) and
    // filed by its state; `service` becomes its base. Inside a transaction
    // of the caller's, like ApplyServiceTask.
    WxResult StoreMergedTask(TaskRecord& merged, const TaskRecord& service, std::int64_t revision);
    // The service accepted `pushed` as its copy at `revision`.
    WxResult RecordPushedBase(const TaskRecord& pushed, std::int64_t revision);
    // One observer at a time; null to stop.
    void SetLocalChangeObserver(LocalChangeObserver* observer) { m_pObserver = observer; }
    LocalChangeObserver* GetLocalChangeObserver() const { return m_pObserver; }

    // The undo journal: entries as texts the store does not read, newest
    // last; the oldest go when more than `keep` are kept. It lives in its own
    // file (kUndoDbFile), attached to the connection by CreateSchema, and a
    // wipe clears it. Without that file the calls fail and nothing is kept.
    WxResult AppendUndoEntry(const std::string& entry, std::size_t keep);
    // The newest entry and its number; WX_ERROR_NOT_FOUND when there is none.
    WxResult LastUndoEntry(std::int64_t& number, std::string& entry);
    WxResult RemoveUndoEntry(std::int64_t number);

    // The four task collections: open, completed, in the Trash, deleted or
    // archived. Read them under the lock.
    const TaskMap& ActiveTasks() const { return m_mapActive; }
    const TaskMap& CompletedTasks() const { return m_mapCompleted; }
    const TaskMap& TrashTasks() const { return m_mapTrash; }
    const TaskMap& RemovedTasks() const { return m_mapRemoved; }
    size_t ReminderCount() const;
    size_t AssignItemCount() const;

    // Side lists: projects, contexts, tags (by name) and contacts (by
    // e-mail). Adds and updates store an empty mark; the update functions
    // take the old key (the record may carry a new one: a rename).
    WxResult LoadProjects();
    WxResult LoadContexts();
    WxResult LoadTags();
    WxResult LoadContacts();
    WxResult AddProject(std::unique_ptr<ProjectRecord> project);
    WxResult UpdateProject(const std::string& oldName, std::unique_ptr<ProjectRecord> project);
    WxResult DeleteProject(const std::string& name);
    WxResult AddContext(std::unique_ptr<ContextRecord> context);
    WxResult UpdateContext(const std::string& oldName, std::unique_ptr<ContextRecord> context);
    WxResult RemoveContext(const std::string& name);
    WxResult AddTag(std::unique_ptr<TagRecord> tag);
    WxResult UpdateTag(const std::string& oldName, std::unique_ptr<TagRecord> tag);
    WxResult DeleteTag(const std::string& name);
    WxResult AddContact(std::unique_ptr<ContactRecord> contact);
    WxResult UpdateContact(const std::string& oldEmail, std::unique_ptr<ContactRecord> contact);
    WxResult DeleteContact(const std::string& email);

    // The projects and contexts marked for sync, as the table holds them
    // (a marked row the collection no longer offers is sent all the same).
    WxResult MarkedProjects(std::vector<ProjectRecord>& projects);
    WxResult MarkedContexts(std::vector<ContextRecord>& contexts);
    // Clears the mark of one row (after its push), whatever came of it.
    WxResult ClearProjectMark(const std::string& name);
    WxResult ClearContextMark(const std::string& name);

    // For the user interface: the offered records in name order, appended to
    // the caller's list; the list's size is returned. They only try the
    // lock: while a sync merge holds it, the caller's list is left as it
    // was. The pointers are valid while the generation stays (see above).
    size_t ListProjects(std::vector<ProjectRecord*>& list) const;
    size_t ListContexts(std::vector<ContextRecord*>& list) const;
    size_t ListTags(std::vector<TagRecord*>& list) const;
    bool ContactName(const std::string& email, std::string& name) const;

    const std::map<std::string, std::unique_ptr<ProjectRecord>>& Projects() const {
        return m_projects;
    }
    const std::map<std::string, std::unique_ptr<ContextRecord>>& Contexts() const {
        return m_contexts;
    }
    const std::map<std::string, std::unique_ptr<TagRecord>>& Tags() const { return m_tags; }
    const std::map<std::string, std::unique_ptr<ContactRecord>>& Contacts() const {
        return m_contacts;
    }

    // Frees every in-memory collection (end of session, wipe).
    void FreeCollections();
    // Frees the collections and reads them again from the file, so that
    // memory equals the file after a rolled-back change.
    WxResult ReloadStore();

    const std::string& DataDir() const { return m_sDataDir; }
    const std::string& FileName() const { return m_sFileName; }
    std::string DatabasePath() const;

    // Nested transactions: the outermost is a real transaction, inner ones
    // are savepoints. Use through StoreTransaction.
    WxResult BeginTransaction();
    WxResult CommitTransaction();
    void RollbackTransaction();

private:
    // Benchmarks that compare journal modes reach the connection through it.
    friend struct StoreTestAccess;

    using ReminderList = std::vector<std::unique_ptr<ReminderRecord>>;
    using AssignList = std::vector<std::unique_ptr<AssignItem>>;

    // Statements. ExecScript runs the statements of a text as given; the
    // bound forms compile a statement once, keep it, and bind params to its
    // "?" in order. Failures return WX_E_SQL_EXEC / WX_E_SQL_QUERY and set
    // LastError().
    WxResult ExecScript(const std::string& sql);
    WxResult ExecSql(std::string_view sql, std::initializer_list<SqlValue> params,
                     int* changes = nullptr);
    WxResult QueryRows(std::string_view sql, std::initializer_list<SqlValue> params,
                       std::vector<SProperty>& rows);
    // The loaders: `make` is called once with the query on its first row and
    // gives the function that reads each row where it belongs (nothing piles
    // up in memory, and columns are looked up once).
    using RowHandler = std::function<void(const CppSQLite3Query&)>;
    WxResult QueryRecords(const char* sql,
                          const std::function<RowHandler(const CppSQLite3Query&)>& make);
    // Runs a script whose failure is expected on some files (an upgrade
    // step); the last-error text keeps the last real failure.
    void ExecQuietly(const std::string& sql);
    // Whether the open file is ours, or new; read only.
    bool IsOwnFile();
    bool HasOwnApplicationId();
    void AttachUndoJournal();

    CppSQLite3Statement& CachedStatement(std::string_view sql);
    void SetLastError(const CppSQLite3Exception& e);
    void FinalizeStatements();

    // Under the lock: one more generation, and the key of a changed task.
    void Changed();
    void ChangedTask(const TaskKey& key);
    void ForgetChanges();

    // Where a stored task is. The key's views point into the key of the
    // collection's node, which stays in place while the task is stored (a
    // move between collections moves the node itself).
    struct TaskKeyView {
        std::string_view id;
        std::string_view repeatNo;
        bool operator==(const TaskKeyView&) const = default;
    };
    struct TaskKeyViewHash {
        size_t operator()(const TaskKeyView& key) const;
    };
    struct TaskPlace {
        TaskMap* map;
        TaskMap::iterator node;
    };
    using TaskIndex = std::unordered_map<TaskKeyView, TaskPlace, TaskKeyViewHash>;

    const TaskPlace* FindPlace(std::string_view id, std::string_view repeatNo) const;
    TaskMap* TargetOf(const TaskRecord& task, int kind);
    TaskPtr NewTask(TaskRecord&& record);
    TaskPtr TakeTask(const TaskKey& key);
    void FileLoadedTasks(std::vector<TaskPtr>& loaded);
    // Files a record that is not stored yet; one stored under the same key
    // is freed.
    void PlaceTask(TaskPtr task, int kind);
    // Moves a stored task to the collection the kind gives.
    void RefileTask(const TaskPlace& place, int kind);
    WxResult WriteTaskLinks(const TaskRecord& task);
    void SyncAssignList(TaskRecord& task);
    void SyncReminderList(TaskRecord& task);
    WxResult WriteTaskRow(const TaskRecord& task, bool insert);
    WxResult WriteTaskAndLinks(TaskRecord& record, bool insert, const TaskRecord* localBefore);
    WxResult RemoveTask(const std::string& id, const std::string& repeatNo, bool local,
                        bool archive);
    // One statement of a state change, with the record of the local change
    // in the same transaction.
    WxResult ExecChange(std::string_view sql, std::initializer_list<SqlValue> params,
                        const TaskRecord& before, bool local);
    WxResult EnsureBaseTable();
    WxResult NoteLocalChange(const TaskRecord& before);
    WxResult WriteBase(const TaskKey& key, std::int64_t revision, const TaskRecord* copy);
    WxResult WriteServiceRowAndLinks(TaskRecord& record, const TaskRecord* stored);

    template <typename Record>
    WxResult LoadSideList(const char* sql, std::map<std::string, std::unique_ptr<Record>>& map,
                          std::string Record::*key);
    template <typename Item>
    WxResult LoadLinks(
        const char* sql,
        std::unordered_map<TaskKey, std::vector<std::unique_ptr<Item>>, TaskKeyHash>& lists,
        std::vector<Item*> TaskRecord::*links);

    LocalChangeObserver* m_pObserver = nullptr;
    mutable std::recursive_mutex m_csStore;
    mutable std::recursive_mutex m_csConnection;  // one statement at a time
    std::atomic<std::uint64_t> m_nGeneration{1};
    // Changed task keys with the generation of their change, oldest first;
    // complete for every generation above m_nJournalFrom.
    std::vector<std::pair<std::uint64_t, TaskKey>> m_changedTasks;
    std::uint64_t m_nJournalFrom = 1;
    std::atomic<bool> m_bUtf8Text{true};
    std::atomic<std::int64_t> m_tLastSync{0};
    std::string m_sLastError;
    CppSQLite3DB m_db;
    std::string m_sFileName = kLegacyDbFile;
    std::string m_sDataDir;
    std::string m_sLegacyCodePage;
    std::unordered_map<std::string, std::unique_ptr<CppSQLite3Statement>> m_statements;
    int m_nTransactionDepth = 0;
    bool m_bBaseTable = false;  // the base table exists in the open file

    // Declared before the collections: it outlives every record.
    std::unique_ptr<TaskRecordPool> m_pool;
    TaskMap m_mapActive;
    TaskMap m_mapCompleted;
    TaskMap m_mapTrash;
    TaskMap m_mapRemoved;
    TaskIndex m_taskIndex;
    // Link records by their task, each task's in load (or write) order.
    std::unordered_map<TaskKey, ReminderList, TaskKeyHash> m_reminders;
    std::unordered_map<TaskKey, AssignList, TaskKeyHash> m_assignItems;

    std::map<std::string, std::unique_ptr<ProjectRecord>> m_projects;
    std::map<std::string, std::unique_ptr<ContextRecord>> m_contexts;
    std::map<std::string, std::unique_ptr<TagRecord>> m_tags;
    std::map<std::string, std::unique_ptr<ContactRecord>> m_contacts;
};

// Begins a transaction (or savepoint); rolls it back unless committed.
class StoreTransaction {
public:
    explicit StoreTransaction(TaskStore& store)
        : m_store(store), m_status(store.BeginTransaction()) {}
    StoreTransaction(const StoreTransaction&) = delete;
    StoreTransaction& operator=(const StoreTransaction&) = delete;
    ~StoreTransaction() {
        if (m_status == WX_OK && !m_bDone) m_store.RollbackTransaction();
    }
    WxResult Status() const { return m_status; }
    WxResult Commit() {
        m_bDone = true;
        if (m_status != WX_OK) return m_status;
        m_status = m_store.CommitTransaction();
        return m_status;
    }

private:
    TaskStore& m_store;
    WxResult m_status;
    bool m_bDone = false;
};

// The store of the running session, and its lock, text flag and last sync
// time under the names the rest of the program knows. They are thin
// accessors of that store: code that has a store at hand asks it.
extern TaskStore* g_pStore;

// A lockable (for std::lock_guard and kin) standing for the session store's
// lock. Without a session there is nothing to guard: it locks a spare mutex.
class SessionStoreLock {
public:
    void lock() { Mutex().lock(); }
    void unlock() { Mutex().unlock(); }
    bool try_lock() { return Mutex().try_lock(); }

private:
    static std::recursive_mutex& Mutex();
};
extern SessionStoreLock g_csStore;

// 1 while the session's file holds UTF-8 text (also without a session).
struct SessionUtf8Flag {
    operator int() const;
};
extern const SessionUtf8Flag g_bUtf8Text;

// The session's cached time of the last sync; 0 without a session.
struct SessionLastSync {
    operator std::int64_t() const;
};
extern const SessionLastSync g_tLastSync;

// The profile of the logged-in user, as the last SaveUserInfo stored it.
extern UserInfo g_UserInfo;
