#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "planning/boxes.h"
#include "store/task_store.h"

namespace wexo {

// What one change did, as the user calls it.
enum class UndoKind {
    Complete,
    Reopen,
    Trash,
    Untrash,
    Delete,
    Move,
    Edit,
    Archive,
    EmptyTrash,
    Several,  // tasks changed in different ways
};

struct UndoSummary {
    UndoKind kind = UndoKind::Edit;
    std::string sTitle;  // of the (first) task
    int nCount = 0;      // tasks changed
    int nBox = -1;       // a move's target box

    // "Moved 'Pay rent' to Trash", from the language table.
    std::string Text() const;
};

// The user's changes of tasks, kept so that they can be taken back: every
// change made with the local flag is recorded while it is made (the journal
// watches the store), and Seal() ends one change, however many tasks and
// store operations it took (a move out of the Trash, emptying the Trash).
// The journal lives in the store's file, so a change made by one program can
// be undone by the next; it keeps the last `keep` changes.
//
// Undoing a change gives back, task by task, the fields the change set that
// still hold the value it gave them (what changed since, here or through
// sync, stays), and stores the result as a change of the user's, marked for
// sync like any other. A task the change brought into the store (today's
// occurrence of a repeating task, stored when it was completed) stays
// stored.
class UndoJournal : public LocalChangeObserver {
public:
    static constexpr std::size_t kDefaultKeep = 50;

    explicit UndoJournal(TaskStore& store, std::size_t keep = kDefaultKeep);
    UndoJournal(const UndoJournal&) = delete;
    UndoJournal& operator=(const UndoJournal&) = delete;
    ~UndoJournal() override;

    // Ends the change being recorded and keeps it, unless it changed nothing
    // (an added task alone is no change to undo). True with its summary when
    // an entry was kept.
    bool Seal(UndoSummary* summary = nullptr);
    // A change is being recorded (not sealed yet).
    bool Recording() const { return !m_pending.empty(); }

    // Undoes the newest change (sealing one being recorded first).
    // WX_ERROR_NOT_FOUND when there is none; a failure leaves the store and
    // the journal as they were.
    WxResult Undo(UndoSummary& undone);
    // The newest change, without undoing it.
    WxResult Peek(UndoSummary& summary);

    // Called when a change starts to be recorded, under the store lock: it
    // may only take note (the desktop program seals on its next turn).
    std::function<void()> onRecording;

    void BeforeLocalChange(const TaskRecord& stored) override;
    void AfterLocalAdd(const TaskRecord& added) override;

    // A task as the journal copies it: the record with its own reminders.
    struct Snapshot {
        TaskRecord task;
        std::vector<ReminderRecord> reminders;
    };

private:
    void Capture(const TaskRecord& task);

    TaskStore& m_store;
    std::size_t m_nKeep;
    bool m_bUndoing = false;
    std::vector<TaskKey> m_order;
    std::map<TaskKey, Snapshot> m_pending;
};

}  // namespace wexo
