// Commits sharing their flush: nothing acknowledged before a flush that
// began after its commit, and nothing acknowledged lost when the power goes.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "server/group_flush.h"
#include "server/storage.h"
#include "server/storage_backends.h"
#include "testsupport/temp_dir.h"

namespace wexo::server {
namespace {

// A flush the test lets end when it says so, counting flushes begun and ended.
class FlushGate {
public:
    // Returns a closure that captures this, so the gate must outlive every flush it hands out.
    // Each call takes the next 1-based number `mine`, signals that it has begun, and blocks until
    // Release has reached `mine`. Outcome `mine - 1` decides failure; numbers past the vector
    // succeed. For example, {false, true} makes flush 1 fail and flushes 2 and later succeed.
    GroupFlush::Flush Flush(std::vector<bool> outcomes = {}) {
        // The outcomes are a member, so a later Flush call changes them for closures already
        // handed out.
        m_outcomes = std::move(outcomes);
        return [this]() -> Result<void> {
            std::unique_lock lock(m_mutex);
            const int mine = ++m_nBegun;
            m_changed.notify_all();
            // The wait is on m_nReleased >= mine, so Release(2) also frees a flush 1 that is still
            // waiting.
            m_changed.wait(lock, [&] { return m_nReleased >= mine; });
            ++m_nEnded;
            const bool ok = mine > static_cast<int>(m_outcomes.size()) || m_outcomes[mine - 1];
            if (!ok) return MakeError(ErrorCode::kStorage, "flush failed");
            return {};
        };
    }
    // Waits up to 10 s for the nth flush to begin and records a fatal failure if it never does.
    void AwaitBegun(int n) {
        std::unique_lock lock(m_mutex);
        ASSERT_TRUE(
            m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_nBegun >= n; }))
            << "flush " << n << " never began";
    }
    // Sets the count of flushes allowed to end; it does not add to the count.
    void Release(int n) {
        std::lock_guard lock(m_mutex);
        m_nReleased = n;
        m_changed.notify_all();
    }
    int Ended() {
        std::lock_guard lock(m_mutex);
        return m_nEnded;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_nBegun = 0;
    int m_nReleased = 0;
    int m_nEnded = 0;
    std::vector<bool> m_outcomes;
};

// done and endedAtReturn are atomic because the test thread may read them while the waiter runs.
// ok is plain and is read only after join. -1 means WaitFlushed has not returned.
struct Waiter {
    std::thread thread;
    std::atomic<bool> done{false};
    std::atomic<int> endedAtReturn{-1};
    bool ok = false;
};

// w, group and gate are captured by reference, so all three must outlive the thread until it is
// joined. The flush is captured by copy.
void StartWaiting(Waiter& w, GroupFlush& group, std::uint64_t ticket, FlushGate& gate,
                  const GroupFlush::Flush& flush) {
    w.thread = std::thread([&w, &group, ticket, &gate, flush] {
        w.ok = group.WaitFlushed(ticket, flush).ok();
        // Records how many flushes had ended when WaitFlushed returned, which shows the test which
        // flush acknowledged this commit.
        w.endedAtReturn = gate.Ended();
        w.done = true;
    });
}

TEST(GroupFlush, shouldAcknowledgeCommitsOnlyAfterAFlushBegunAfterThemAndShareIt) {
    GroupFlush group;
    FlushGate gate;
    const GroupFlush::Flush flush = gate.Flush();

    // Given a commit whose flush is running
    Waiter first;
    // Committed() is evaluated in the test thread before the thread starts, so tickets are handed
    // out in the order of these calls.
    StartWaiting(first, group, group.Committed(), gate, flush);
    // Waiting until flush 1 is running makes the three later commits strictly newer than the flush
    // in progress.
    gate.AwaitBegun(1);

    // When three more commits come while it runs
    Waiter later[3];
    for (Waiter& w : later) StartWaiting(w, group, group.Committed(), gate, flush);
    // Only flush 1 may end; the later waiters must not return with it.
    gate.Release(1);
    first.thread.join();

    // Then the first is acknowledged by its flush, and the later ones only
    // by one more flush, which they share
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.endedAtReturn, 1);
    // Flush 2 began only because commits newer than flush 1 were waiting. Releasing it frees all
    // three, so the count stays at 2 rather than 4.
    gate.AwaitBegun(2);
    gate.Release(2);
    for (Waiter& w : later) {
        w.thread.join();
        EXPECT_TRUE(w.ok);
        EXPECT_EQ(w.endedAtReturn, 2);
    }
    EXPECT_EQ(group.Flushes(), 2u);

    // And a commit after all that needs a flush of its own
    FlushGate idle;
    // Released before its flush exists, so that flush returns at once and WaitFlushed can run on
    // the test thread.
    idle.Release(1);
    EXPECT_TRUE(group.WaitFlushed(group.Committed(), idle.Flush()).ok());
    EXPECT_EQ(group.Flushes(), 3u);
}

TEST(GroupFlush, shouldNotAcknowledgeWhatAFailedFlushCoveredUntilAnotherSucceeds) {
    GroupFlush group;
    FlushGate gate;
    const GroupFlush::Flush flush = gate.Flush({false, true});

    // Given two commits, the first one's flush running and about to fail
    Waiter leader, other;
    // Both tickets are taken before any flush begins, so flush 1 covers b as well. The test checks
    // that b is still not acknowledged when that flush fails.
    const std::uint64_t a = group.Committed();
    const std::uint64_t b = group.Committed();
    StartWaiting(leader, group, a, gate, flush);
    gate.AwaitBegun(1);
    // The second waiter arrives while flush 1 is running, so it cannot be the one that started
    // flush 1.
    StartWaiting(other, group, b, gate, flush);

    // When it fails
    gate.Release(1);
    leader.thread.join();

    // Then its leader gets the failure, and the other commit waits for a
    // flush that succeeds
    EXPECT_FALSE(leader.ok);
    gate.AwaitBegun(2);
    gate.Release(2);
    other.thread.join();
    EXPECT_TRUE(other.ok);
    // Returned after flush 2 ended, so the failure of flush 1 did not acknowledge it.
    EXPECT_EQ(other.endedAtReturn, 2);
}

// A file system that loses whatever was not flushed when the power goes:
// SQLite's own files, with the content each had at its last flush kept
// aside. PowerLoss() writes those contents to another folder: the disk as
// it would be after the power came back.
class PowerLossFiles {
public:
    // Copies the default VFS and replaces only xOpen and xDelete. The 1 passed to
    // sqlite3_vfs_register makes this VFS the default, so storage opened afterwards uses it.
    // szOsFile reserves room for File followed by the real VFS's file object in the same block,
    // which real() finds at this + 1.
    PowerLossFiles() {
        m_real = sqlite3_vfs_find(nullptr);
        m_vfs = *m_real;
        m_vfs.szOsFile = static_cast<int>(sizeof(File)) + m_real->szOsFile;
        m_vfs.zName = "power-loss";
        m_vfs.pNext = nullptr;
        m_vfs.pAppData = this;
        m_vfs.xOpen = &Open;
        m_vfs.xDelete = &Delete;
        sqlite3_vfs_register(&m_vfs, 1);
    }
    // Makes the real VFS the default again. The object must outlive every database opened through
    // it, which holds here because it is declared before the storage.
    ~PowerLossFiles() {
        sqlite3_vfs_unregister(&m_vfs);
        sqlite3_vfs_register(m_real, 1);
    }

    // Writes each named file's last synced content under its base name only, so all files land in
    // one folder. A file never synced is absent, as it would be after a real loss. The lock keeps
    // Sync from replacing a snapshot during the copy.
    void PowerLoss(const std::filesystem::path& to) {
        std::lock_guard lock(m_mutex);
        std::filesystem::create_directories(to);
        for (const auto& [path, content] : m_flushed) {
            std::ofstream out(to / std::filesystem::path(path).filename(), std::ios::binary);
            out.write(content.data(), static_cast<std::streamsize>(content.size()));
        }
    }

private:
    struct File {
        sqlite3_file base;
        PowerLossFiles* owner;
        std::string* path;  // null for files without a name
        // Works only because Open set szOsFile so the real file object sits right after File.
        sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };

    static File* Of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
    static sqlite3_file* Real(sqlite3_file* f) { return Of(f)->real(); }

    // The path is copied before the real open. If that open fails or leaves the real file without
    // methods, base.pMethods stays null and the path is freed here, because SQLite does not call
    // xClose on a file with null methods.
    static int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags,
                    int* outFlags) {
        auto* self = static_cast<PowerLossFiles*>(vfs->pAppData);
        File* f = Of(file);
        f->owner = self;
        f->path = name ? new std::string(name) : nullptr;
        f->base.pMethods = nullptr;
        const int rc = self->m_real->xOpen(self->m_real, name, f->real(), flags, outFlags);
        if (rc == SQLITE_OK && f->real()->pMethods) {
            f->base.pMethods = &kMethods;
        } else {
            delete f->path;
            f->path = nullptr;
        }
        return rc;
    }

    // Dropping the snapshot keeps a deleted file, such as a finished journal, from coming back
    // after a power loss. Erasing a name that was never synced does nothing.
    static int Delete(sqlite3_vfs* vfs, const char* name, int syncDir) {
        auto* self = static_cast<PowerLossFiles*>(vfs->pAppData);
        {
            std::lock_guard lock(self->m_mutex);
            self->m_flushed.erase(name);
        }
        return self->m_real->xDelete(self->m_real, name, syncDir);
    }

    // Frees the path copy made in Open once the real file is closed.
    static int Close(sqlite3_file* file) {
        File* f = Of(file);
        const int rc = f->real()->pMethods->xClose(f->real());
        delete f->path;
        return rc;
    }

    // What the file holds now becomes what survives a power loss.
    static int Sync(sqlite3_file* file, int flags) {
        File* f = Of(file);
        sqlite3_file* real = f->real();
        const int rc = real->pMethods->xSync(real, flags);
        // Nothing is recorded for a nameless file or for a failed sync, so only content a
        // successful sync covered survives PowerLoss.
        if (rc != SQLITE_OK || !f->path) return rc;
        std::lock_guard lock(f->owner->m_mutex);
        sqlite3_int64 size = 0;
        real->pMethods->xFileSize(real, &size);
        std::string content(static_cast<size_t>(size), '\0');
        // The whole file is read from offset 0 in one call.
        if (size > 0) real->pMethods->xRead(real, content.data(), static_cast<int>(size), 0);
        // A later sync replaces the earlier snapshot of the same path.
        f->owner->m_flushed[*f->path] = std::move(content);
        return rc;
    }

    // Every other method passes straight to the real file; only Sync and Close add behaviour.
    static int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
        return Real(f)->pMethods->xRead(Real(f), b, n, o);
    }
    static int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
        return Real(f)->pMethods->xWrite(Real(f), b, n, o);
    }
    static int Truncate(sqlite3_file* f, sqlite3_int64 size) {
        return Real(f)->pMethods->xTruncate(Real(f), size);
    }
    static int FileSize(sqlite3_file* f, sqlite3_int64* size) {
        return Real(f)->pMethods->xFileSize(Real(f), size);
    }
    static int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
    static int Unlock(sqlite3_file* f, int level) {
        return Real(f)->pMethods->xUnlock(Real(f), level);
    }
    static int CheckReservedLock(sqlite3_file* f, int* out) {
        return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
    }
    static int FileControl(sqlite3_file* f, int op, void* arg) {
        return Real(f)->pMethods->xFileControl(Real(f), op, arg);
    }
    static int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
    static int DeviceCharacteristics(sqlite3_file* f) {
        return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
    }
    static int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
        return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
    }
    static int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
        return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
    }
    static void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
    static int ShmUnmap(sqlite3_file* f, int deleteFlag) {
        return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
    }
    // No memory-mapped reads: every read goes through Read.
    static int Fetch(sqlite3_file*, sqlite3_int64, int, void** out) {
        *out = nullptr;
        return SQLITE_OK;
    }
    static int Unfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

    // Version 3 includes the shared-memory methods and Fetch/Unfetch, so files that need them
    // still work through the wrapper.
    static constexpr sqlite3_io_methods kMethods = {
        3,
        &Close,
        &Read,
        &Write,
        &Truncate,
        &Sync,
        &FileSize,
        &Lock,
        &Unlock,
        &CheckReservedLock,
        &FileControl,
        &SectorSize,
        &DeviceCharacteristics,
        &ShmMap,
        &ShmLock,
        &ShmBarrier,
        &ShmUnmap,
        &Fetch,
        &Unfetch,
    };

    sqlite3_vfs* m_real;
    sqlite3_vfs m_vfs;
    std::mutex m_mutex;
    // Keyed by the name SQLite passed to xOpen and xDelete; guarded by m_mutex because many
    // connections sync at once.
    std::map<std::string, std::string> m_flushed;
};

StoredTask Task(const std::string& id) {
    StoredTask t;
    t.record.sId = id;
    t.record.sTitle = "Task " + id;
    return t;
}

TEST(SqliteGroupCommit, shouldKeepEveryAcknowledgedWriteThroughAPowerLoss) {
    test::TempDir dir;
    const std::string file = dir.File("server.db");
    PowerLossFiles disk;
    AccountId account = 0;
    std::set<std::string> beforeLoss;
    {
        auto storage = OpenSqliteStorage(file, 8);
        ASSERT_TRUE(storage.ok()) << storage.error().message;
        Storage& s = *storage.value();
        ASSERT_TRUE(s.CreateSchema().ok());
        Account a;
        a.sUsername = "alice";
        a.sEmail = "alice@example.com";
        a.sPasswordHash = "$argon2id$fake";
        auto created = s.CreateAccount(a);
        ASSERT_TRUE(created.ok());
        account = created.value();

        // Given four writers committing tasks at once
        std::mutex mutex;
        std::condition_variable progressed;
        std::set<std::string> acknowledged;
        std::atomic<bool> stop{false};
        std::vector<std::thread> writers;
        // Each writer forms ids as "w<w>-<i>", for example "w2-17", so ids never collide between
        // writers.
        for (int w = 0; w < 4; ++w) {
            writers.emplace_back([&, w] {
                for (int i = 0; !stop; ++i) {
                    const std::string id = "w" + std::to_string(w) + "-" + std::to_string(i);
                    auto write = s.BeginWrite(account, 1700000000 + i);
                    // A failed begin, put or commit is skipped without being recorded, and i still
                    // advances, so each attempt uses a new id.
                    if (!write.ok() || !write.value()->PutTask(Task(id)).ok()) continue;
                    if (!write.value()->Commit().ok()) continue;
                    std::lock_guard lock(mutex);
                    // Recorded only after Commit reported success: this set is exactly what the
                    // storage acknowledged.
                    acknowledged.insert(id);
                    progressed.notify_all();
                }
            });
        }

        // When the power goes while they write
        {
            std::unique_lock lock(mutex);
            // Waits up to 60 s for at least 300 acknowledged tasks.
            ASSERT_TRUE(progressed.wait_for(lock, std::chrono::seconds(60),
                                            [&] { return acknowledged.size() >= 300; }));
            // Copied under the lock before PowerLoss. Anything acknowledged after the copy does
            // not count, and anything synced after it can only add to the disk.
            beforeLoss = acknowledged;
        }
        disk.PowerLoss(dir.File("after"));
        // The writers are still running during PowerLoss, so the snapshot is taken while commits
        // are in progress.
        stop = true;
        for (std::thread& t : writers) t.join();
    }

    // Then every task acknowledged before the loss is on the disk afterwards
    auto after = OpenSqliteStorage(dir.File("after/server.db"), 2);
    ASSERT_TRUE(after.ok()) << after.error().message;
    // The time range takes in every timestamp the writers used, 1700000000 + i.
    auto changes = after.value()->ReadChanges(account, 0, 1800000000);
    ASSERT_TRUE(changes.ok()) << changes.error().message;
    std::set<std::string> kept;
    for (const StoredTask& t : changes->vTasks) kept.insert(t.record.sId);
    for (const std::string& id : beforeLoss) EXPECT_TRUE(kept.count(id)) << id << " was lost";
}

}  // namespace
}  // namespace wexo::server
