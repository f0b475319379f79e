/*
 * Drives the task editor dialog and the quick add window through real widgets on the
 * PanelsFixture's panels and store. The editor tests build the panels, install the editor factory,
 * show a box, open a row or a new task through the view, type into fields and close the editor,
 * which is when changes are saved; they then read the stored TaskRecord back through env. Quick
 * add tests drive CQuickAddDlg directly and set its added, readText and recognised hooks to watch
 * or steer what it does.
 */
#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>

#include "editor/quick_add.h"
#include "editor/task_editor.h"
#include "lang/language_table.h"
#include "uikit/date_button.h"
#include "uikit/menu_button.h"
#include "uikit/wx_edit.h"
#include "uikit/wx_rich_edit.h"
#include "uimodel/task_list_model.h"
#include "view_support.h"

using namespace wexo;
using namespace wexo::test;

namespace {

class EditorTest : public PanelsFixture {
protected:
    // The editor factory is installed after Build and before the box is shown, so what the view
    // opens can be cast by Editor().
    void BuildWithEditor(Box box) {
        Build();
        View().SetEditorFactory(MakeEditorFactory(*commands));
        Show(box);
    }
    CEditSchedulteItemDlg* Editor() {
        // Null when no editor is open or the open one is of another class.
        return dynamic_cast<CEditSchedulteItemDlg*>(View().OpenEditor());
    }
    // Selects the row by id with an empty second key part and opens it; an EXPECT failure does not
    // stop the test, so callers check the result for null.
    CEditSchedulteItemDlg* Open(const std::string& id) {
        EXPECT_TRUE(View().SetCurrentKey({id, ""}));
        EXPECT_TRUE(View().OpenCurrent());
        return Editor();
    }
    void Type(QWidget* field, const QString& text) {
        // Focus comes first so that moving it to the next field counts as this one losing focus,
        // the moment its time check runs; the whole text is then replaced, and a widget of any
        // other class only gets the focus.
        field->setFocus();
        if (auto* edit = qobject_cast<CWxEdit*>(field)) {
            edit->selectAll();
            edit->insert(text);
        } else if (auto* rich = qobject_cast<CWxRichEdit*>(field)) {
            rich->SetText(text);
        }
    }
};

TEST_F(EditorTest, shouldStoreANewInboxTaskWithThePlaceholderTitleWhenNothingIsTyped) {
    BuildWithEditor(Box::Inbox);
    list->OnNew();
    CEditSchedulteItemDlg* editor = Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->IsNew());
    ASSERT_TRUE(View().CloseEditor());

    ASSERT_EQ(env.store->ActiveTasks().size(), 1u);
    const TaskRecord& t = *env.store->ActiveTasks().begin()->second;
    // With nothing typed the title falls back to the placeholder constant, and a new inbox task is
    // all-day and logged as "ADD".
    EXPECT_EQ(t.sTitle, lpWxTitle);
    EXPECT_EQ(t.sAttribute, "inbox");
    EXPECT_EQ(t.bAllDay, 1);
    EXPECT_EQ(t.sStatusLog, "ADD");
    EXPECT_EQ(board->Boxes().Count(Box::Inbox), 1u);
}

TEST_F(EditorTest, shouldStartANewTaskInTodayOrScheduledOnItsDay) {
    struct Case {
        Box box;
        UnixTime start;
    };
    // Today gives a start on the 15th and Scheduled one day later, both stored as "plan"; the box
    // number in each title tells the two tasks apart.
    const Case cases[] = {{Box::Today, Local(2024, 5, 15)}, {Box::Scheduled, Local(2024, 5, 16)}};
    BuildWithEditor(Box::Today);
    for (const Case& c : cases) {
        Show(c.box);
        list->OnNew();
        ASSERT_NE(Editor(), nullptr);
        Type(Editor()->TitleEdit(),
             QStringLiteral("Plan ") + QString::number(static_cast<int>(c.box)));
        ASSERT_TRUE(View().CloseEditor());
        TaskRecord* found = nullptr;
        for (const auto& [key, t] : env.store->ActiveTasks())
            if (t->sTitle == "Plan " + std::to_string(static_cast<int>(c.box))) found = t.get();
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->sAttribute, "plan");
        EXPECT_EQ(found->tStartAt, c.start);
        EXPECT_TRUE(View().Model().IndexOf(found->sId, "").isValid()) << "shown in its box";
    }
}

TEST_F(EditorTest, shouldSaveEachFieldByItsRule) {
    TaskRecord t = Task("t", "next");
    t.sTitle = "Old title";
    t.sNotes = "old notes";
    t.sContext = "home";
    t.vTags = {"x"};
    env.Add(t);
    BuildWithEditor(Box::Next);
    CEditSchedulteItemDlg* editor = Open("t");
    ASSERT_NE(editor, nullptr);
    // The tags field shows the stored tags in TagsText form, each followed by a comma.
    EXPECT_EQ(editor->TagsEdit()->text(), "x,");

    Type(editor->NotesEdit(), QString());                               // cleared: kept
    Type(editor->ContextEdit(), editor->ContextEdit()->Placeholder());  // placeholder: cleared
    Type(editor->ProjectEdit(), QStringLiteral("Flat"));
    Type(editor->TagsEdit(), QStringLiteral("a,b,c,d,e,f,g"));
    Type(editor->TitleEdit(), QString());  // empty: kept for a stored task
    ASSERT_TRUE(View().CloseEditor());

    const TaskRecord* saved = env.Find("t");
    EXPECT_EQ(saved->sTitle, "Old title");
    EXPECT_EQ(saved->sNotes, "old notes");
    EXPECT_EQ(saved->sContext, "");
    EXPECT_EQ(saved->sProject, "Flat");
    // The seven typed tags are cut to the first five and the last, as TagsOfText does, and any
    // change logs "MOD".
    EXPECT_EQ(saved->vTags, (std::vector<std::string>{"a", "b", "c", "d", "e", "g"}));
    EXPECT_EQ(saved->sStatusLog, "MOD");
}

TEST_F(EditorTest, shouldStoreNothingWhenNothingChanged) {
    env.Add(Task("t", "next"));
    BuildWithEditor(Box::Next);
    ASSERT_NE(Open("t"), nullptr);
    ASSERT_TRUE(View().CloseEditor());
    // An empty status log shows that closing without a change stored nothing.
    EXPECT_EQ(env.Find("t")->sStatusLog, "");
}

TEST_F(EditorTest, shouldMoveTheTaskWithTheBoxChosenAndDropItsRow) {
    TaskRecord t = Task("t", "plan");
    t.tStartAt = Local(2024, 5, 15);
    env.Add(t);
    BuildWithEditor(Box::Today);
    CEditSchedulteItemDlg* editor = Open("t");
    ASSERT_NE(editor, nullptr);
    editor->ChooseBox(Box::Next);
    // Choosing Next clears the start date in the dialog at once; after saving the start is 0 and
    // the row leaves Today's list.
    EXPECT_FALSE(editor->StartButton()->HasDate());
    ASSERT_TRUE(View().CloseEditor());
    EXPECT_EQ(env.Find("t")->sAttribute, "next");
    EXPECT_EQ(env.Find("t")->tStartAt, 0);
    EXPECT_FALSE(View().Model().IndexOf("t", "").isValid());
}

TEST_F(EditorTest, shouldSwitchBetweenAllDayAndTimed) {
    TaskRecord t = Task("t", "plan");
    t.tStartAt = Local(2024, 5, 20);
    env.Add(t);
    BuildWithEditor(Box::Scheduled);
    CEditSchedulteItemDlg* editor = Open("t");
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->AllDay()->isChecked());
    EXPECT_FALSE(editor->StartHour()->isVisible());
    editor->AllDay()->setChecked(false);
    // Unchecking all-day shows the time fields filled with the next hour, 15:00, which is saved on
    // the same day.
    EXPECT_TRUE(editor->StartHour()->isVisible());
    EXPECT_EQ(editor->StartHour()->text(), "15");  // the next hour
    EXPECT_EQ(editor->StartMinute()->text(), "00");
    ASSERT_TRUE(View().CloseEditor());
    EXPECT_EQ(env.Find("t")->bAllDay, 0);
    EXPECT_EQ(env.Find("t")->tStartAt, Local(2024, 5, 20, 15, 0));
}

// A time the system cannot take aborts the save: the editor stays open with
// what was typed, marks the field and says why.
TEST_F(EditorTest, shouldKeepTheEditorOpenWhenATimeCannotBeSaved) {
    TaskRecord t = Task("t", "plan");
    t.tStartAt = Local(2024, 5, 20, 9, 0);
    t.bAllDay = 0;
    env.Add(t);
    BuildWithEditor(Box::Scheduled);
    QSignalSpy messages(&View(), &CMultiListView::statusMessage);
    CEditSchedulteItemDlg* editor = Open("t");
    ASSERT_NE(editor, nullptr);
    Type(editor->TitleEdit(), QStringLiteral("Typed, not lost"));
    editor->StartMinute()->setText(QStringLiteral("99"));  // no focus change: no check ran

    // The save fails: the editor stays open with the typed title, one status message gives the
    // reason, and the store still holds the old title.
    EXPECT_FALSE(View().CloseEditor());

    EXPECT_TRUE(View().HasOpenEditor());
    EXPECT_EQ(editor->TitleEdit()->Text(), "Typed, not lost");
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages[0][0].toString(), QString::fromUtf8(lpWxDateInvalid));
    EXPECT_EQ(env.Find("t")->sTitle, "t");
    // Mended, it saves.
    editor->StartMinute()->setText(QStringLiteral("45"));
    EXPECT_TRUE(View().CloseEditor());
    EXPECT_EQ(env.Find("t")->tStartAt, Local(2024, 5, 20, 9, 45));
    EXPECT_EQ(env.Find("t")->sTitle, "Typed, not lost");
}

TEST_F(EditorTest, shouldChangeNothingInCompletedAndLockForwardedTitles) {
    TaskRecord done = Task("done", "next");
    done.tCompleted = Local(2024, 5, 14);
    env.Add(done);
    TaskRecord forwarded = Task("fw", "next");
    forwarded.sForwordedBy = "boss@example.com";
    env.Add(forwarded);
    BuildWithEditor(Box::Completed);
    CEditSchedulteItemDlg* editor = Open("done");
    ASSERT_NE(editor, nullptr);
    // A completed task opens read-only with a locked title and disabled tags; text forced into the
    // title anyway is not saved and nothing is logged. A forwarded task stays editable except for
    // its title.
    EXPECT_TRUE(editor->IsReadOnly());
    EXPECT_TRUE(editor->TitleEdit()->IsReadOnlyText());
    EXPECT_FALSE(editor->TagsEdit()->isEnabled());
    editor->TitleEdit()->SetText(QStringLiteral("changed behind the lock"));
    ASSERT_TRUE(View().CloseEditor());
    EXPECT_EQ(env.Find("done")->sTitle, "done");
    EXPECT_EQ(env.Find("done")->sStatusLog, "");

    Show(Box::Next);
    editor = Open("fw");
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->IsReadOnly());
    EXPECT_TRUE(editor->TitleEdit()->IsReadOnlyText());
    EXPECT_TRUE(editor->TagsEdit()->isEnabled());
}

TEST_F(EditorTest, shouldSetThePriorityAndOfferNoMoreReminderBeyondFive) {
    std::vector<ReminderRecord> emails(5, ReminderRecord{"email", "absolute", 0, 0, "", ""});
    TaskRecord t = Task("t", "next");
    // t holds pointers into emails, so the vector must not be resized after they are taken.
    for (int i = 0; i < 5; ++i) {
        emails[i].tTime = Local(2024, 5, 20 + i, 9);
        t.vReminders.push_back(&emails[i]);
    }
    env.Add(t);
    BuildWithEditor(Box::Next);
    CEditSchedulteItemDlg* editor = Open("t");
    ASSERT_NE(editor, nullptr);
    editor->SetPriority(3);
    // The priority reaches the store without closing the editor.
    EXPECT_EQ(env.Find("t")->nPriority, 3);
    // The menu is read after emitting aboutToPopup by hand, without opening it; limitShown keeps
    // the state of the last action with the forbid text, which must be disabled at five reminders.
    emit editor->MoreButton()->aboutToPopup();
    QMenu* menu = editor->MoreButton()->Menu();
    ASSERT_NE(menu, nullptr);
    bool limitShown = false;
    for (QAction* action : menu->actions())
        if (action->text() == QString::fromUtf8(lpWxReminderForbidAdd))
            limitShown = !action->isEnabled();
    EXPECT_TRUE(limitShown);
}

TEST_F(EditorTest, shouldSaveAndCloseWithCtrlEnterAndEscape) {
    env.Add(Task("t", "next"));
    BuildWithEditor(Box::Next);
    CEditSchedulteItemDlg* editor = Open("t");
    ASSERT_NE(editor, nullptr);
    Type(editor->TitleEdit(), QStringLiteral("By keyboard"));
    // Ctrl+Return saves and closes; Escape below also closes and still keeps the typed project.
    QTest::keyClick(editor->TitleEdit(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(View().HasOpenEditor());
    EXPECT_EQ(env.Find("t")->sTitle, "By keyboard");

    editor = Open("t");
    ASSERT_NE(editor, nullptr);
    Type(editor->ProjectEdit(), QStringLiteral("Home"));
    QTest::keyClick(editor->ProjectEdit(), Qt::Key_Escape);
    EXPECT_FALSE(View().HasOpenEditor());
    EXPECT_EQ(env.Find("t")->sProject, "Home");
}

// Quick add: Enter adds a task, plain or as the reading hook fills it, and
// the window stays for the next; an empty line adds nothing.
TEST_F(EditorTest, shouldAddQuickTasksPlainOrReadAndKeepTheWindowForTheNext) {
    Build();
    CQuickAddDlg quick(*commands);
    int added = 0;
    quick.added = [&added] { ++added; };
    quick.ShowInFront();

    // Whitespace alone adds nothing and AddTask returns false.
    quick.SetText(QStringLiteral("   "));
    EXPECT_FALSE(quick.AddTask());
    EXPECT_TRUE(env.store->ActiveTasks().empty());

    quick.SetText(QStringLiteral("Buy milk"));
    // Enter adds an inbox task, empties the edit or leaves it showing its placeholder, and keeps
    // the window visible.
    QTest::keyClick(quick.Edit(), Qt::Key_Return);
    ASSERT_EQ(env.store->ActiveTasks().size(), 1u);
    EXPECT_EQ(env.store->ActiveTasks().begin()->second->sTitle, "Buy milk");
    EXPECT_EQ(env.store->ActiveTasks().begin()->second->sAttribute, "inbox");
    EXPECT_TRUE(quick.Edit()->text().isEmpty() || quick.Edit()->IsShowingPlaceholder());
    EXPECT_TRUE(quick.isVisible());

    // The reading hook decides the fields; refusing leaves the plain title.
    quick.readText = [](const std::string& text, TaskRecord& task) {
        // The hook accepts only text starting with "next:" and drops those five characters for the
        // title; returning false leaves the plain title in the inbox. added counts all three
        // tasks, the one added by Enter included.
        if (text.rfind("next:", 0) != 0) return false;
        task.sTitle = text.substr(5);
        task.sAttribute = "next";
        return true;
    };
    quick.SetText(QStringLiteral("next:Call Bob"));
    ASSERT_TRUE(quick.AddTask());
    quick.SetText(QStringLiteral("Plain"));
    ASSERT_TRUE(quick.AddTask());
    std::map<std::string, std::string> boxes;
    for (const auto& [key, t] : env.store->ActiveTasks()) boxes[t->sTitle] = t->sAttribute;
    EXPECT_EQ(boxes["Call Bob"], "next");
    EXPECT_EQ(boxes["Plain"], "inbox");
    EXPECT_EQ(added, 3);

    QTest::keyClick(&quick, Qt::Key_Escape);
    EXPECT_FALSE(quick.isVisible());
}

// Recognised pieces are painted highlighted while the user types, and the
// highlight goes when the text no longer holds them.
TEST_F(EditorTest, shouldHighlightTheRecognisedPiecesOfQuickAddText) {
    Build();
    CQuickAddDlg quick(*commands);
    quick.recognised = [](const QString& text) {
        std::vector<std::pair<int, int>> pieces;
        const int at = text.indexOf(QStringLiteral("tomorrow"));
        // Pieces are character ranges from start to one past the end; 8 is the length of
        // "tomorrow".
        if (at >= 0) pieces.emplace_back(at, at + 8);
        return pieces;
    };
    quick.ShowInFront();
    const auto highlighted = [&quick] {
        // Grabs the edit as drawn and counts pixels of exactly that colour; more than 50 is taken
        // as a painted highlight and 0 as none.
        const QImage image = quick.Edit()->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == QColor(226, 238, 251)) ++count;
        return count;
    };
    // keyClicks sends the text one key at a time as typed input; setText then removes the word and
    // with it the highlight.
    QTest::keyClicks(quick.Edit(), QStringLiteral("Pay rent tomorrow"));
    EXPECT_GT(highlighted(), 50);
    quick.Edit()->setText(QStringLiteral("Pay rent"));
    EXPECT_EQ(highlighted(), 0);
}

}  // namespace
