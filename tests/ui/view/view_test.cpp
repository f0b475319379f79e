/*
 * Drives the list and left panels of PanelsFixture the way a user or screen reader would, then
 * checks the store's records and the widgets' state. Each test adds records to the store, calls
 * Build, shows a box, and acts through simulated clicks and keys, context menus, forwarded drops,
 * commands or accessibility interfaces. Editors come from the fixture's factory, so each open is
 * recorded in opened and each save counted by FakeEditor; confirmations are recorded in questions
 * and answered from answer. Parameterized suites hold the per-box check box and drop rules as
 * tables of expected outcomes.
 */
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "domain/task_labels.h"
#include "lang/language_table.h"
#include "planning/planning_result.h"
#include "uikit/task_drag.h"
#include "uikit/wx_bitmap_button.h"
#include "uikit/wx_drop.h"
#include "uikit/wx_static.h"
#include "uimodel/task_list_model.h"
#include "uimodel/task_roles.h"
#include "view/view_accessible.h"
#include "view_support.h"

using namespace wexo;
using namespace wexo::test;

namespace {

class ViewTest : public PanelsFixture {
protected:
    // CellRect is in viewport coordinates, which is why Click sends its event to the viewport and
    // not to the view.
    QPoint CellCenter(const QModelIndex& index, RowCell cell) {
        return View().CellRect(index, cell).center();
    }
    void Click(const QPoint& point) {
        QTest::mouseClick(View().viewport(), Qt::LeftButton, {}, point);
    }
    // Dereferences the found record unchecked, so the id must be in the store.
    std::string Attribute(const std::string& id) { return env.Find(id)->sAttribute; }
};

TEST_F(ViewTest, shouldConfirmASingleClickOnlyAfterTheDoubleClickTime) {
    Add("a", "plan", Local(2024, 5, 15));
    Build();
    QSignalSpy clicked(&View(), &CMultiListView::rowClicked);
    const QPoint title = CellCenter(Row("a"), RowCell::Title);

    Click(title);
    EXPECT_EQ(View().CurrentKey(), (TaskKey{"a", ""}));
    // The click makes the row current at once, but rowClicked waits out the double-click time so a
    // second click can still turn it into a double click.
    EXPECT_EQ(clicked.count(), 0);
    ASSERT_TRUE(clicked.wait(QApplication::doubleClickInterval() + 2000));
    EXPECT_TRUE(opened.empty());

    // A double click opens the editor and reports no single click.
    QTest::mouseDClick(View().viewport(), Qt::LeftButton, {}, title);
    // Waiting past the double-click time gives any pending single click a chance to fire; the
    // count stays at the one from before.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_EQ(clicked.count(), 1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (TaskKey{"a", ""}));
    EXPECT_TRUE(View().HasOpenEditor());
    // The open row takes the height of FakeEditor's size hint, 120.
    EXPECT_EQ(View().RowRect(Row("a")).height(), 120);

    // Double-clicking the open row closes its editor, saving it.
    QTest::mouseDClick(View().viewport(), Qt::LeftButton, {}, View().RowRect(Row("a")).center());
    // The second double click lands on the row now holding the editor, and closing it goes through
    // SaveEditor.
    EXPECT_FALSE(View().HasOpenEditor());
    // nSaves is reset to 0 by the fixture, so one means exactly this close saved.
    EXPECT_EQ(FakeEditor::nSaves, 1);
}

struct CheckCase {
    Box box;
    bool hasCheckBox;
    bool completedAfter;
    Box after;  // where the task is then
};

class CheckBoxTest : public ViewTest, public testing::WithParamInterface<CheckCase> {};

// The check box completes in the open boxes, re-opens in Completed, and the
// Trash has none.
TEST_P(CheckBoxTest, shouldCompleteOrReopenByTheBoxShown) {
    const CheckCase& c = GetParam();
    TaskRecord t = Task("t", "next");
    // The record is placed in the box under test by its completion or trash time.
    if (c.box == Box::Completed) t.tCompleted = Local(2024, 5, 14);
    if (c.box == Box::Trash) t.tTrashed = Local(2024, 5, 14);
    env.Add(t);
    Build();
    Show(c.box);
    const QModelIndex row = Row("t");
    ASSERT_TRUE(row.isValid());
    // A Trash row has an empty check cell, so that case ends here.
    EXPECT_EQ(!View().CellRect(row, RowCell::Check).isEmpty(), c.hasCheckBox);
    if (!c.hasCheckBox) return;

    Click(CellCenter(row, RowCell::Check));

    EXPECT_EQ(env.Find("t")->tCompleted != 0, c.completedAfter);
    // Completing and reopening both leave post in the status log.
    EXPECT_EQ(env.Find("t")->sStatusLog, "post");
    // The row goes from the shown box at once and turns up in after.
    EXPECT_FALSE(Row("t").isValid()) << "the row leaves the box";
    Show(c.after);
    EXPECT_TRUE(Row("t").isValid());
}

INSTANTIATE_TEST_SUITE_P(Boxes, CheckBoxTest,
                         testing::Values(CheckCase{Box::Next, true, true, Box::Completed},
                                         CheckCase{Box::Completed, true, false, Box::Next},
                                         CheckCase{Box::Trash, false, false, Box::Trash}));

TEST_F(ViewTest, shouldStoreTodaysOccurrenceBeforeCompletingIt) {
    TaskRecord daily = Task("daily", "plan");
    daily.sMode = "daily";
    daily.nCycle = 1;
    daily.tStartAt = Local(2024, 5, 1, 9);
    env.Add(daily);
    Build();
    // Daily from 1 May 9:00; on the clock's day, 15 May, Today shows a generated occurrence keyed
    // 20240515.
    const QModelIndex occurrence = Row("daily", "20240515");
    ASSERT_TRUE(occurrence.isValid());
    ASSERT_TRUE(occurrence.data(GeneratedRole).toBool());

    Click(CellCenter(occurrence, RowCell::Check));

    TaskRecord* stored = env.Find("daily", "20240515");
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored->tCompleted, 0);
    EXPECT_EQ(env.Find("daily")->tCompleted, 0) << "the repeating task stays";
    Show(Box::Scheduled);
    // The parent is still listed in Scheduled after its occurrence is done.
    EXPECT_TRUE(Row("daily").isValid());
}

TEST_F(ViewTest, shouldTrashWithDeleteAndDeleteForGoodInTheTrash) {
    Add("a", "next");
    TaskRecord binned = Task("b", "next");
    binned.tTrashed = Local(2024, 5, 10);
    env.Add(binned);
    Build();
    Show(Box::Next);
    ASSERT_TRUE(View().SetCurrentKey({"a", ""}));
    QTest::keyClick(&View(), Qt::Key_Delete);
    EXPECT_NE(env.Find("a")->tTrashed, 0);
    EXPECT_EQ(env.Find("a")->tDeleted, 0);

    Show(Box::Trash);
    EXPECT_FALSE(list->ToolActive(CScheduleListDlg::Delete));  // no Delete button here
    ASSERT_TRUE(View().SetCurrentKey({"b", ""}));
    // In the Trash, Delete removes for good although no Delete button is active there.
    QTest::keyClick(&View(), Qt::Key_Delete);
    EXPECT_NE(env.Find("b")->tDeleted, 0);
    EXPECT_EQ(env.Find("b")->sStatusLog, "DEL");
    EXPECT_FALSE(Row("b").isValid());
    // a, trashed earlier in this test, now shows in Trash and is untouched by deleting b.
    EXPECT_TRUE(Row("a").isValid());
}

// Down and Up go across groups; a collapsed group opens when the current
// row moves into it.
TEST_F(ViewTest, shouldMoveTheCurrentRowAcrossGroupsWithTheArrowKeys) {
    for (const char* id : {"h1", "h2"}) {
        TaskRecord t = Task(id, "next");
        t.sProject = "Home";
        env.Add(t);
    }
    TaskRecord w = Task("w1", "next");
    w.sProject = "Work";
    env.Add(w);
    Build();
    Show(Box::Next);  // grouped by project: Home, Work
    TaskListModel& model = board->Tasks();
    // Work starts collapsed, so the third Down has to open it to reach w1.
    ASSERT_TRUE(model.setData(model.GroupIndex("Work"), true, GroupCollapsedRole));
    View().setFocus();

    const std::vector<std::string> expected = {"h1", "h2", "w1"};
    // With no row current yet, the first Down lands on h1.
    for (const std::string& id : expected) {
        QTest::keyClick(&View(), Qt::Key_Down);
        ASSERT_TRUE(View().CurrentKey());
        EXPECT_EQ(View().CurrentKey()->first, id);
    }
    EXPECT_FALSE(model.GroupIndex("Work").data(GroupCollapsedRole).toBool());
    QTest::keyClick(&View(), Qt::Key_Down);  // the last row stays current
    EXPECT_EQ(View().CurrentKey()->first, "w1");
    QTest::keyClick(&View(), Qt::Key_Up);
    EXPECT_EQ(View().CurrentKey()->first, "h2");
    // Return opens the editor on the current row through the fixture's factory.
    QTest::keyClick(&View(), Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, "h2");
}

TEST_F(ViewTest, shouldKeepTheSelectionAndTheScrollPlaceThroughAChange) {
    // Sixty rows are enough that making t150 current scrolls the view, which the next assert
    // needs.
    for (int i = 0; i < 60; ++i) Add("t" + std::to_string(100 + i), "next");
    Build();
    Show(Box::Next);
    ASSERT_TRUE(View().SetCurrentKey({"t150", ""}));
    const int scroll = View().verticalScrollBar()->value();
    ASSERT_GT(scroll, 0);

    // Completing t101 goes through the command path, not the view, and removes a row above the
    // current one.
    ASSERT_EQ(commands->Complete({"t101", ""}, true), WX_OK);

    EXPECT_EQ(View().CurrentKey(), (TaskKey{"t150", ""}));
    EXPECT_EQ(View().verticalScrollBar()->value(), scroll);
}

// Runs a context menu and chooses the entry with the given texts (a sub-menu
// entry when two are given).
void ChooseFromMenu(const QString& entry, const QString& subEntry = QString()) {
    // The timer is armed before the menu opens and fires only when an event loop runs, which
    // happens inside the menu while it is open, so it finds the menu as the active popup.
    QTimer::singleShot(50, [entry, subEntry] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* action : menu->actions()) {
            if (action->text() != entry) continue;
            if (subEntry.isEmpty()) {
                action->trigger();
                menu->close();
                return;
            }
            QMenu* sub = action->menu();
            for (QAction* inner : sub ? sub->actions() : QList<QAction*>{})
                if (inner->text() == subEntry && inner->isEnabled()) inner->trigger();
            menu->close();
            return;
        }
        // No entry matched: the menu is still closed so the test does not hang.
        menu->close();
    });
}

TEST_F(ViewTest, shouldSetProjectContextAndTagsFromTheContextMenuWithTheTagLimit) {
    for (const char* name : {"Garden", "Home"}) {
        auto project = std::make_unique<ProjectRecord>();
        project->sName = name;
        // The two projects and six tags give the sub-menus their entries.
        ASSERT_EQ(env.store->AddProject(std::move(project)), WX_OK);
    }
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
        auto tag = std::make_unique<TagRecord>();
        tag->sName = name;
        ASSERT_EQ(env.store->AddTag(std::move(tag)), WX_OK);
    }
    TaskRecord t = Task("t", "next");
    // Four tags to start, so one more reaches the limit of five checked below.
    t.vTags = {"a", "b", "c", "d"};
    env.Add(t);
    Build();
    Show(Box::Next);
    const auto menuAt = [this](const char* entry, const QString& sub) {
        ChooseFromMenu(QString::fromUtf8(entry), sub);
        const QPoint point = View().CellRect(Row("t"), RowCell::Title).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, point,
                                View().viewport()->mapToGlobal(point));
        QApplication::sendEvent(View().viewport(), &event);
    };

    menuAt(lpWxMenuProject, QStringLiteral("Garden"));
    EXPECT_EQ(env.Find("t")->sProject, "Garden");
    menuAt(lpWxMenuTag, QStringLiteral("e"));
    EXPECT_EQ(env.Find("t")->vTags, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    menuAt(lpWxMenuTag, QStringLiteral("f"));  // a sixth tag is not added
    EXPECT_EQ(env.Find("t")->vTags.size(), 5u);
    // Choosing a tag the task already has removes it and keeps the others in order.
    menuAt(lpWxMenuTag, QStringLiteral("b"));  // a ticked one goes
    EXPECT_EQ(env.Find("t")->vTags, (std::vector<std::string>{"a", "c", "d", "e"}));
    menuAt(lpWxMenuProject, QString::fromUtf8(lpWxNoProject));
    EXPECT_EQ(env.Find("t")->sProject, "");
    // Moving to Someday sets attribute noplan, so the row leaves Next.
    menuAt(lpWxMenuMove, QString::fromUtf8(lpWxSomeday));
    EXPECT_EQ(Attribute("t"), "noplan");
    EXPECT_FALSE(Row("t").isValid());
}

// One drop on the left panel: the record starts in from, as a daily repeating plan when repeating
// is set, is dropped on the target of to, and must end with attribute, completed and trashed as
// given; taken is what the drop returns.
struct DropCase {
    const char* name;
    Box from;
    bool repeating;
    Box to;
    const char* attribute;  // after the drop
    bool completed;
    bool trashed;
    bool taken;
};

// Lets gtest print a case by its name in failure messages.
std::ostream& operator<<(std::ostream& os, const DropCase& c) {
    return os << c.name;
}

class DropTest : public ViewTest, public testing::WithParamInterface<DropCase> {};

TEST_P(DropTest, shouldFollowTheDropRulesOfTheLeftPanel) {
    const DropCase& c = GetParam();
    TaskRecord t = Task("t", "next");
    if (c.repeating) {
        t.sAttribute = "plan";
        t.sMode = "daily";
        t.nCycle = 1;
        t.tStartAt = Local(2024, 5, 20);
    }
    if (c.from == Box::Completed) t.tCompleted = Local(2024, 5, 14);
    if (c.from == Box::Trash) t.tTrashed = Local(2024, 5, 14);
    env.Add(t);
    Build();
    Show(c.from);
    std::unique_ptr<QMimeData> data(WxMakeTaskMimeData(WxTaskKey{"t", ""}));
    CWxDropInfo info;
    info.pData = data.get();
    int target = -1;
    // Picks the last listed target whose box is c.to; if none matches, target stays -1.
    for (int id : {CLeftPanelDlg::kInboxButton, CLeftPanelDlg::kTodayButton,
                   CLeftPanelDlg::kCompletedButton, CLeftPanelDlg::kTrashButton, 0, 1, 2, 3})
        if (CLeftPanelDlg::BoxOfTarget(id) == static_cast<int>(c.to)) target = id;

    EXPECT_EQ(left->OnWxDropForwarded(info, target), c.taken);

    const TaskRecord* after = env.Find("t");
    EXPECT_EQ(after->sAttribute, c.attribute);
    EXPECT_EQ(after->tCompleted != 0, c.completed);
    // Per the table, a repeating record dropped from Completed on Today is refused and stays
    // completed, and from Trash on Inbox stays trashed; from Completed on Scheduled it is taken
    // and reopened.
    EXPECT_EQ(after->tTrashed != 0, c.trashed);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Boxes, DropTest, testing::Values(
    DropCase{"next to someday", Box::Next, false, Box::Someday, "noplan", false, false, true},
    DropCase{"next to next again", Box::Next, false, Box::Next, "next", false, false, true},
    DropCase{"next to completed", Box::Next, false, Box::Completed, "next", true, false, true},
    DropCase{"next to trash", Box::Next, false, Box::Trash, "next", false, true, true},
    DropCase{"trash to completed", Box::Trash, false, Box::Completed, "next", true, false, true},
    DropCase{"completed to today", Box::Completed, false, Box::Today, "plan", false, false, true},
    DropCase{"repeating from completed to today", Box::Completed, true, Box::Today, "plan", true, false, false},
    DropCase{"repeating from trash to inbox", Box::Trash, true, Box::Inbox, "plan", false, true, false},
    DropCase{"repeating from completed to scheduled", Box::Completed, true, Box::Scheduled, "plan", false, false, true}));
// clang-format on

TEST_F(ViewTest, shouldDropTodaysOccurrenceAfterStoringIt) {
    TaskRecord daily = Task("daily", "plan");
    daily.sMode = "daily";
    daily.nCycle = 1;
    daily.tStartAt = Local(2024, 5, 1, 9);
    env.Add(daily);
    Build();
    std::unique_ptr<QMimeData> data(WxMakeTaskMimeData(WxTaskKey{"daily", "20240515"}));
    CWxDropInfo info;
    info.pData = data.get();
    // Dropping the generated occurrence stores it as its own record with attribute noplan, while
    // the parent keeps repeating daily.
    EXPECT_TRUE(left->OnWxDropForwarded(info, 2));  // Someday
    ASSERT_NE(env.Find("daily", "20240515"), nullptr);
    EXPECT_EQ(env.Find("daily", "20240515")->sAttribute, "noplan");
    EXPECT_EQ(env.Find("daily")->sMode, "daily");
}

struct ToolCase {
    Box box;
    // One flag per Tool, in the enum's order.
    bool tools[CScheduleListDlg::ToolCount];
};

TEST_F(ViewTest, shouldShowTheToolsOfEachBoxAndActivateEditAndDeleteWithARow) {
    Add("t", "next");
    Build();
    // With no row chosen, Edit and Delete are off in each of these boxes.
    const ToolCase cases[] = {
        {Box::Inbox, {true, false, false, false, false}},
        {Box::Next, {true, false, false, false, false}},
        {Box::Completed, {false, false, false, true, false}},
        {Box::Trash, {false, false, false, false, true}},
    };
    for (const ToolCase& c : cases) {
        Show(c.box);
        for (int t = 0; t < CScheduleListDlg::ToolCount; ++t)
            EXPECT_EQ(list->ToolActive(static_cast<CScheduleListDlg::Tool>(t)), c.tools[t])
                << "box " << static_cast<int>(c.box) << " tool " << t;
    }
    Show(Box::Next);
    ASSERT_TRUE(View().SetCurrentKey({"t", ""}));
    EXPECT_TRUE(list->ToolActive(CScheduleListDlg::Edit));
    EXPECT_TRUE(list->ToolActive(CScheduleListDlg::Delete));
    Show(Box::Inbox);  // a box switch makes them inactive again
    EXPECT_FALSE(list->ToolActive(CScheduleListDlg::Edit));
}

TEST_F(ViewTest, shouldRememberTheGroupingOfEachBox) {
    Add("t", "plan", Local(2024, 5, 15));
    Build();
    // The grouping is set before the box is shown; Show passes the list's mode for that box to the
    // board.
    list->SetGroupBy(Box::Today, GroupBy::Priority);
    Show(Box::Today);
    EXPECT_EQ(board->Grouping(), GroupBy::Priority);
    Show(Box::Next);
    // A box never set falls back to Default.
    EXPECT_EQ(list->CurrentGroupBy(Box::Next), GroupBy::Default);
    list->SetGroupBy(Box::Next, GroupBy::Deadline);
    Show(Box::Inbox);
    EXPECT_EQ(list->CurrentGroupBy(Box::Inbox), GroupBy::Default);
    Show(Box::Today);
    EXPECT_EQ(board->Grouping(), GroupBy::Priority);
    EXPECT_EQ(list->CurrentGroupBy(Box::Next), GroupBy::Deadline);
    EXPECT_EQ(OfferedGroupModes(Box::Next).size(), 4u);
}

TEST_F(ViewTest, shouldArchiveAndEmptyOnlyWhenConfirmed) {
    TaskRecord done = Task("done", "next");
    done.tCompleted = Local(2024, 5, 14);
    env.Add(done);
    TaskRecord binned = Task("bin", "next");
    binned.tTrashed = Local(2024, 5, 14);
    env.Add(binned);
    Build();

    Show(Box::Completed);
    // With answer false the question is asked once and nothing is archived.
    answer = false;
    list->OnArchive();
    EXPECT_EQ(questions, std::vector<std::string>{lpWx_archive_msg});
    EXPECT_EQ(env.Find("done")->tArchived, 0);
    answer = true;
    list->OnArchive();
    EXPECT_NE(env.Find("done")->tArchived, 0);
    EXPECT_TRUE(list->EmptyPanel()->isVisible() || !host->isVisible());

    Show(Box::Trash);
    // answer is still true, so emptying goes ahead after its question.
    list->OnEmpty();
    EXPECT_NE(env.Find("bin")->tDeleted, 0);
    EXPECT_EQ(questions.back(), lpWx_empty_msg);

    // An empty box asks nothing.
    const std::size_t asked = questions.size();
    list->OnEmpty();
    EXPECT_EQ(questions.size(), asked);
}

TEST_F(ViewTest, shouldShowTheEmptyBoxTextWhenNoTaskIsShown) {
    Build();
    Show(Box::Inbox);
    EXPECT_TRUE(list->EmptyPanel()->isVisible());
    EXPECT_FALSE(View().isVisible());
    Add("t", "inbox");
    // The record went into the store directly, so the boxes are refreshed by hand; the Trash
    // command below updates the view itself.
    commands->RefreshBoxes();
    EXPECT_FALSE(list->EmptyPanel()->isVisible());
    EXPECT_TRUE(View().isVisible());
    // New in an empty Inbox opens the editor on a new task.
    ASSERT_EQ(commands->Trash({"t", ""}, true), WX_OK);
    EXPECT_TRUE(list->EmptyPanel()->isVisible());
    list->OnNew();
    EXPECT_TRUE(View().HasOpenEditor());
    ASSERT_EQ(opened.size(), 1u);
    // A new task's editor carries an empty id.
    EXPECT_TRUE(opened[0].first.empty());
}

TEST_F(ViewTest, shouldGiveEachIconItsTooltip) {
    // The reminder lives in this test's scope, which outlasts every use of t.
    ReminderRecord popup{"popup", "absolute", Local(2024, 5, 15, 16, 0), 0, "", ""};
    TaskRecord t = Task("t", "plan");
    t.tStartAt = Local(2024, 5, 20, 9);
    t.bAllDay = 0;
    t.sMode = "weekly";
    t.nCycle = 1;
    t.sDay = ",1,4";
    t.sNotes = "bring the keys";
    t.vReminders = {&popup};
    t.sForwordedBy = "boss@example.com";
    env.Add(t);
    Build();
    Show(Box::Scheduled);
    const QModelIndex row = Row("t");
    EXPECT_FALSE(View().CellToolTip(row, RowCell::Repeat).isEmpty());
    EXPECT_EQ(View().CellToolTip(row, RowCell::Notes), "bring the keys");
    EXPECT_FALSE(View().CellToolTip(row, RowCell::Reminder).isEmpty());
    EXPECT_EQ(View().CellToolTip(row, RowCell::Forward),
              QString::fromUtf8(lpWxRecvFromShort) + "boss@example.com");
    // Start has no tooltip in this row, unlike the icon cells.
    EXPECT_TRUE(View().CellToolTip(row, RowCell::Start).isEmpty());
}

// A screen reader finds rows by name, learns their state and presses their
// check box.
TEST_F(ViewTest, shouldExposeRowsToScreenReaders) {
    Add("a", "plan", Local(2024, 5, 15));
    TaskRecord b = Task("b", "plan");
    b.tStartAt = Local(2024, 5, 15, 18, 15);
    b.bAllDay = 0;
    b.tEndAt = Local(2024, 5, 18);
    env.Add(b);
    Build();
    View().setFocus();
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&View());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->role(), QAccessible::List);
    ASSERT_EQ(view->childCount(), 2);  // Today's single group has no header
    QAccessibleInterface* found = nullptr;
    int at = -1;
    for (int i = 0; i < view->childCount(); ++i) {
        // b starts 15 May 18:15 and ends 18 May, three days after the clock's 15 May, which gives
        // its name.
        if (view->child(i)->text(QAccessible::Name) == "b, 18:15, 3d left") {
            found = view->child(i);
            at = i;
        }
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->role(), QAccessible::ListItem);
    EXPECT_EQ(view->indexOfChild(found), at);
    EXPECT_EQ(view->child(at), found) << "a child keeps its interface";
    EXPECT_TRUE(found->state().checkable);
    EXPECT_FALSE(found->state().checked);
    EXPECT_FALSE(found->rect().isEmpty());

    QAccessibleActionInterface* actions = found->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(found->state().selected);
    EXPECT_EQ(view->focusChild(), found);

    // The open editor follows the rows, so its fields can be reached.
    ASSERT_TRUE(View().OpenCurrent());
    ASSERT_EQ(view->childCount(), 3);
    QAccessibleInterface* editor = view->child(2);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->object(), View().OpenEditor());
    EXPECT_EQ(view->indexOfChild(editor), 2);
    ASSERT_TRUE(View().CloseEditor());
    EXPECT_EQ(view->childCount(), 2);

    // Toggle, unlike press, completes b.
    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_NE(env.Find("b")->tCompleted, 0);

    // Group headers are headings.
    Show(Box::Completed);
    QAccessibleInterface* completed = QAccessible::queryAccessibleInterface(&View());
    ASSERT_GE(completed->childCount(), 2);
    EXPECT_EQ(completed->child(0)->role(), QAccessible::Heading);
    EXPECT_TRUE(completed->child(0)->state().expanded);

    // The left panel's boxes carry their names and counts.
    EXPECT_EQ(left->Button(Box::Inbox)->accessibleName(), "Inbox (0)");
    // Completed counts one: b, completed through the toggle above.
    EXPECT_EQ(left->Button(Box::Completed)->accessibleName(), "Completed (1)");
}

}  // namespace
