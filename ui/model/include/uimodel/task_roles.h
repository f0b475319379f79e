#pragma once

#include <Qt>

namespace wexo {

// The roles of the task list model. Group rows answer the group roles and
// Qt::DisplayRole (their title); task rows everything else, Qt::DisplayRole
// being the title, Qt::CheckStateRole the completion check box (no value in
// the Trash, which has none) and Qt::ToolTipRole nothing: each cell has its
// own tooltip role.
enum TaskRole : int {
    RowKindRole = Qt::UserRole + 1,  // RowKind
    // Groups
    GroupCollapsedRole,  // bool; settable
    GroupBucketRole,     // int, the date bucket of date groupings, else -1
    GroupHeaderHiddenRole,
    // Tasks
    TaskIdRole,         // QString
    TaskRepeatNoRole,   // QString: the occurrence key, empty for others
    GeneratedRole,      // bool: today's occurrence, not stored yet
    MarkedRole,         // bool: changed here, not sent yet
    PriorityRole,       // int 0..3
    StartTextRole,      // QString
    StartToneRole,      // int, a LabelTone
    DeadlineTextRole,   // QString
    DeadlineToneRole,   // int, a LabelTone
    RepeatingRole,      // bool
    RepeatTextRole,     // QString: the rule in words (repeat icon tooltip)
    HasNotesRole,       // bool
    NotesRole,          // QString (notes icon tooltip)
    HasReminderRole,    // bool: a popup reminder
    ReminderLinesRole,  // QStringList (reminder icon tooltip)
    ForwardedRole,      // bool: assignments or forwarded by someone
    ForwardLinesRole,   // QStringList (forward icon tooltip)
    ContextRole,        // QString, without "@"
    ProjectRole,        // QString, without "#"
    TagsRole,           // QStringList
    CanDragRole,        // bool: the drag handle is shown
    AccessibleTextRole  // QString: the title and its time texts, for screen readers
};

enum class RowKind : int { Group = 0, Task = 1 };

}  // namespace wexo
