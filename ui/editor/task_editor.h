#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "editor/editor_rules.h"
#include "repeat/dialog_parts.h"
#include "store/records.h"
#include "view/row_editor.h"

class CDateButton;
class CMenuButton;
class CWxBitmapButton;
class CWxEdit;
class CWxListBox;
class CWxRichEdit;
class QCheckBox;
class QLabel;

namespace wexo {

class TaskCommands;

// The repeat and reminder dialogs the "more" menu runs on the editor's copy
// of the task; their results as the dialogs give them (OK, Unset = 3, or
// cancel).
struct EditorDialogs {
    std::function<int(QWidget* parent, TaskRecord& task)> editRepeat;
    std::function<int(QWidget* parent, TaskRecord& task,
                      std::vector<std::unique_ptr<ReminderRecord>>& owned, int index)>
        editReminders;
};
inline constexpr int kDialogOk = 1;

// The in-place editor of a task row: title, description, start and
// deadline with their calendars and hour and minute fields, all-day, the
// box, context, project, tags, the completion button and the "more" menu
// (priority, repeat rule, reminders). It works on a copy of the task; the
// store changes only through the task commands when it saves.
class CEditSchedulteItemDlg : public RowEditor {
    Q_OBJECT
public:
    // key: the stored task, today's occurrence shown but not stored, or an
    // empty id for a new task in the box shown.
    CEditSchedulteItemDlg(QWidget* parent, TaskCommands& commands, const TaskKey& key, Box box,
                          EditorDialogs dialogs = {});
    ~CEditSchedulteItemDlg() override;

    bool SaveEditor(bool& saved) override;
    TaskKey Key() const override;
    QSize sizeHint() const override;

    bool IsReadOnly() const { return m_bReadOnly; }
    bool IsNew() const { return m_bNew; }
    bool IsGenerated() const { return m_bGenerated; }
    // The task as the fields would save it (for tests); false with the
    // field that could not be read.
    bool ReadFields(TaskRecord& task, QWidget** badField = nullptr);

    // Widgets, for tests and the accessibility tree.
    CWxRichEdit* TitleEdit() const { return m_pTitle; }
    CWxRichEdit* NotesEdit() const { return m_pNotes; }
    CDateButton* StartButton() const { return m_pStartDate; }
    CDateButton* DeadlineButton() const { return m_pEndDate; }
    CWxEdit* StartHour() const { return m_pStartHour; }
    CWxEdit* StartMinute() const { return m_pStartMinute; }
    CWxEdit* DeadlineHour() const { return m_pEndHour; }
    CWxEdit* DeadlineMinute() const { return m_pEndMinute; }
    QCheckBox* AllDay() const { return m_pAllDay; }
    CWxEdit* BoxEdit() const { return m_pBox; }
    CWxEdit* ContextEdit() const { return m_pContext; }
    CWxEdit* ProjectEdit() const { return m_pProject; }
    CWxEdit* TagsEdit() const { return m_pTags; }
    CMenuButton* MoreButton() const { return m_pMore; }
    // The box chosen in the box list.
    void ChooseBox(Box box);
    // A date picked in a side's calendar.
    void PickDate(DateSide side, const QDate& date);
    // The "more" menu's commands.
    void SetPriority(int priority);
    void RunRepeat();
    void RunReminders(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Load();
    void ShowDates();
    EditorDate FieldsOf(DateSide side) const;
    void SetFields(DateSide side, const EditorDate& date);
    void OnTimeFieldLeft(DateSide side, bool hour);
    void OnAllDayToggled(bool allDay);
    void UpdateHeight();
    void FillMoreMenu();
    bool StoreNow(TaskRecord& task);
    void MarkField(QWidget* field, bool bad);

    TaskCommands& m_commands;
    TaskKey m_key;
    Box m_box;
    EditorDialogs m_dialogs;
    TaskRecord m_task;
    std::vector<std::unique_ptr<ReminderRecord>> m_reminders;
    bool m_bNew = false;
    bool m_bGenerated = false;
    bool m_bReadOnly = false;
    bool m_bTitleLocked = false;
    bool m_bLoading = false;

    CWxBitmapButton* m_pComplete = nullptr;
    CWxRichEdit* m_pTitle = nullptr;
    CWxRichEdit* m_pNotes = nullptr;
    CDateButton* m_pStartDate = nullptr;
    CWxEdit* m_pStartHour = nullptr;
    CWxEdit* m_pStartMinute = nullptr;
    QLabel* m_pStartColon = nullptr;
    CDateButton* m_pEndDate = nullptr;
    CWxEdit* m_pEndHour = nullptr;
    CWxEdit* m_pEndMinute = nullptr;
    QLabel* m_pEndColon = nullptr;
    CWxBitmapButton* m_pClearEnd = nullptr;
    QCheckBox* m_pAllDay = nullptr;
    CMenuButton* m_pMore = nullptr;
    CWxEdit* m_pBox = nullptr;
    CWxListBox* m_pBoxList = nullptr;
    CWxEdit* m_pContext = nullptr;
    CWxListBox* m_pContextList = nullptr;
    CWxEdit* m_pProject = nullptr;
    CWxListBox* m_pProjectList = nullptr;
    CWxEdit* m_pTags = nullptr;
    int m_nTitleHeight = 24;
    int m_nNotesHeight = 22;
};

// The repeat and reminder dialogs of the program, the week laid out from
// the user's first day.
EditorDialogs TaskDialogs();

// The factory the task view opens editors with.
RowEditorFactory MakeEditorFactory(TaskCommands& commands, EditorDialogs dialogs = {});

}  // namespace wexo
