/*
 * Tests the search mode end to end. Keys and input method commits go into the search field, and
 * each result is read back from the board's task model as grouped text. The fixture builds the
 * panels, then creates SearchMode over the board, the task list and the left panel, and activates
 * the window so that focus and key clicks land. Every test must call BuildSearch before Field(),
 * Shown() or search are used, and must call Open() before typing. Between them the tests cover
 * grouping, matching, the empty state, keyboard moves, editing, store changes, drops and pacing.
 */
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTest>

#include "editor/task_editor.h"
#include "lang/language_table.h"
#include "search/search_field.h"
#include "search/search_mode.h"
#include "uikit/task_drag.h"
#include "uikit/wx_drop.h"
#include "uikit/wx_rich_edit.h"
#include "uikit/wx_static.h"
#include "uimodel/task_list_model.h"
#include "uimodel/task_roles.h"
#include "view_support.h"

using namespace wexo;
using namespace wexo::test;

namespace {

class SearchUiTest : public PanelsFixture {
protected:
    // Every task added here gets tCreated 100, so tasks differ only in id, box, title and start.
    // The start defaults to 0, and the record that env.Add returns comes back as a pointer.
    TaskRecord* AddTitled(const std::string& id, const std::string& attribute,
                          const std::string& title, UnixTime start = 0) {
        TaskRecord t = Task(id, attribute);
        t.sTitle = title;
        t.tStartAt = start;
        t.tCreated = 100;
        return env.Add(t);
    }

    // SearchMode is created only after Build(), on the board, list and left panel it is handed by
    // reference. A failed ASSERT in this void helper returns from the helper only, not from the
    // calling test.
    void BuildSearch(Box box = Box::Next) {
        Build();
        search = std::make_unique<SearchMode>(*board, *list, *left);
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
        Show(box);
    }

    CSearchField& Field() { return search->Field(); }
    QWidget* Focused() { return host->focusWidget(); }

    // Letters as keys; Chinese as an input method commits it.
    void Type(const QString& text) {
        for (const QChar c : text) {
            // Code points from 0x2e80 up, such as 牛, go in as an input method commit, because a
            // key press would not deliver them the way an input method does. Accented Latin
            // letters such as é stay below this value and are sent as key presses.
            if (c.unicode() >= 0x2e80) {
                QInputMethodEvent commit;
                commit.setCommitString(QString(c));
                QApplication::sendEvent(&Field(), &commit);
                continue;
            }
            // Letters carry key 0 so that only their text counts. A space is sent as 0x20 and a
            // percent sign as 0x25, values that equal Qt::Key_Space and Qt::Key_Percent.
            QKeyEvent press(QEvent::KeyPress, c.isLetter() ? 0 : c.unicode(), Qt::NoModifier,
                            QString(c));
            QApplication::sendEvent(&Field(), &press);
        }
    }
    // Select-all then Backspace empties the field in one edit before the new text goes in, so
    // earlier terms never pile up.
    void Retype(const QString& text) {
        Field().selectAll();
        QTest::keyClick(&Field(), Qt::Key_Backspace);
        Type(text);
    }

    // The results as shown: "Box: title, title | Box: title".
    std::string Shown() {
        // Top-level rows are the groups and their children are titles. A group "Inbox" holding
        // "Buy milk" gives "Inbox: Buy milk", a second group is joined with " | ", and an empty
        // model gives "".
        std::string shown;
        const TaskListModel& model = board->Tasks();
        for (int g = 0; g < model.rowCount(); ++g) {
            const QModelIndex group = model.index(g, 0);
            if (!shown.empty()) shown += " | ";
            shown += group.data().toString().toStdString() + ":";
            for (int r = 0; r < model.rowCount(group); ++r)
                shown +=
                    (r ? ", " : " ") + model.index(r, 0, group).data().toString().toStdString();
        }
        return shown;
    }

    std::unique_ptr<SearchMode> search;
};

TEST_F(SearchUiTest, shouldShowWhatIsTypedFoundInEveryBoxGroupedByBoxAndReturnOnEscape) {
    AddTitled("i", "inbox", "Buy milk");
    AddTitled("t", "plan", "Milk run", Local(2024, 5, 15));
    AddTitled("n", "next", "Pay rent");
    TaskRecord done = Task("c", "next");
    done.sTitle = "Old milk";
    done.tCompleted = Local(2024, 5, 14);
    env.Add(done);
    TaskRecord trashed = Task("x", "next");
    trashed.sTitle = "Sour milk";
    trashed.tTrashed = Local(2024, 5, 14);
    env.Add(trashed);
    AddTitled("d", "next", "Milk gone");
    // "d" matches "milk" but is deleted before the search, so its absence below shows that deleted
    // tasks are skipped.
    ASSERT_EQ(env.store->DeleteTask("d", "", true), WX_OK);
    BuildSearch(Box::Next);
    // This selection is taken before the search so that its return can be checked after Escape.
    ASSERT_TRUE(View().SetCurrentKey({"n", ""}));
    EXPECT_FALSE(Field().isVisible());

    search->Open();
    EXPECT_TRUE(Field().isVisible());
    EXPECT_EQ(Focused(), &Field());
    EXPECT_TRUE(Field().SearchText().isEmpty());
    Type(QStringLiteral("milk"));

    // The plan task appears under Today, the completed one under Completed and the trashed one
    // under Trash. "Pay rent" is absent because it does not match.
    EXPECT_EQ(Shown(),
              "Inbox: Buy milk | Today: Milk run | Completed: Old milk | Trash: Sour milk");
    EXPECT_TRUE(left->MarksNoBox());
    EXPECT_TRUE(list->ShowsSearch());
    EXPECT_FALSE(list->EmptyPanel()->isVisible());
    EXPECT_FALSE(list->GroupByStatic()->isVisible());
    // The New tool is off while searching and comes back on after Escape.
    EXPECT_FALSE(list->ToolActive(CScheduleListDlg::New));
    // Each row shows as in its box: no check box in the Trash, checked in Completed.
    EXPECT_EQ(Row("c").data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_FALSE(Row("x").data(Qt::CheckStateRole).isValid());
    EXPECT_EQ(Row("i").data(Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // Narrowing keeps the rows that still match.
    Type(QStringLiteral(" ru"));
    // The field now holds "milk ru", and only "Milk run" contains both terms.
    EXPECT_EQ(Shown(), "Today: Milk run");

    QTest::keyClick(&Field(), Qt::Key_Escape);
    EXPECT_FALSE(Field().isVisible());
    EXPECT_FALSE(board->Searching());
    EXPECT_FALSE(left->MarksNoBox());
    EXPECT_EQ(left->MarkedBox(), Box::Next);
    // After Escape the Next box is shown again, grouped by project as before.
    EXPECT_EQ(Shown(), "No Project: Pay rent");
    EXPECT_EQ(Focused(), &View());
    EXPECT_EQ(View().CurrentKey(), (TaskKey{"n", ""})) << "selected as before the search";
    EXPECT_TRUE(list->ToolActive(CScheduleListDlg::New));

    // Opened again, the field is empty.
    search->Open();
    EXPECT_TRUE(Field().SearchText().isEmpty());
}

TEST_F(SearchUiTest, shouldMatchWithoutCaseOrAccentsAndChineseAsTyped) {
    AddTitled("a", "next", "Café au lait");
    AddTitled("b", "inbox", "买牛奶");
    AddTitled("c", "inbox", "ÉCOLE forms");
    BuildSearch();
    search->Open();
    struct Case {
        QString typed;
        std::string shown;
    };
    const Case cases[] = {
        {QStringLiteral("CAFE"), "Next: Café au lait"},
        {QStringLiteral("école"), "Inbox: ÉCOLE forms"},
        {QStringLiteral("牛奶"), "Inbox: 买牛奶"},
        {QStringLiteral("牛 奶"), "Inbox: 买牛奶"},
        {QStringLiteral("奶牛"), ""},
    };
    for (const Case& c : cases) {
        // Each case is retyped from empty, so the cases stay independent.
        Retype(c.typed);
        EXPECT_EQ(Shown(), c.shown) << c.typed.toStdString();
    }
}

TEST_F(SearchUiTest, shouldSayThatNothingMatchesAndShowTheBoxAgainWhenTheFieldIsEmptied) {
    AddTitled("n", "next", "Pay rent");
    BuildSearch(Box::Next);
    search->Open();
    Type(QStringLiteral("zebra"));
    EXPECT_EQ(Shown(), "");
    ASSERT_TRUE(list->EmptyPanel()->isVisible());
    EXPECT_EQ(list->EmptyPanel()->Text(), QStringLiteral("No tasks match \"zebra\"."));
    // The typed %s and %d must appear verbatim in the message and not be taken as format codes.
    Type(QStringLiteral(" 100%s %d"));
    EXPECT_EQ(list->EmptyPanel()->Text(), QStringLiteral("No tasks match \"zebra 100%s %d\"."));
    // Screen readers get the same text as the visible panel.
    EXPECT_EQ(list->EmptyPanel()->accessibleName(), list->EmptyPanel()->Text());

    // Down finds nothing to go to and stays.
    QTest::keyClick(&Field(), Qt::Key_Down);
    EXPECT_EQ(Focused(), &Field());

    // Emptying the field shows the marked box again, but the field stays open and keeps focus.
    Field().selectAll();
    QTest::keyClick(&Field(), Qt::Key_Backspace);
    EXPECT_EQ(Shown(), "No Project: Pay rent");
    EXPECT_EQ(left->MarkedBox(), Box::Next);
    EXPECT_FALSE(left->MarksNoBox());
    EXPECT_FALSE(list->EmptyPanel()->isVisible());
    EXPECT_TRUE(Field().isVisible()) << "the field stays open";
    EXPECT_EQ(Focused(), &Field());
}

TEST_F(SearchUiTest, shouldMoveBetweenFieldAndResultsAndActOnTheRowsByKeyboard) {
    AddTitled("i", "inbox", "Milk one");
    AddTitled("n", "next", "Milk two");
    AddTitled("s", "noplan", "Milk three");
    BuildSearch(Box::Today);
    search->Open();
    Type(QStringLiteral("milk"));
    // The "noplan" task is grouped as Someday, and the groups follow this order whatever box is
    // marked.
    ASSERT_EQ(Shown(), "Inbox: Milk one | Next: Milk two | Someday: Milk three");

    // Down from the field focuses the results at their first row, "i". Up from that first row
    // returns to the field, and Return in the field goes back to the first row.
    QTest::keyClick(&Field(), Qt::Key_Down);
    EXPECT_EQ(Focused(), &View());
    EXPECT_EQ(View().CurrentKey(), (TaskKey{"i", ""}));
    QTest::keyClick(&View(), Qt::Key_Down);
    EXPECT_EQ(View().CurrentKey(), (TaskKey{"n", ""}));
    QTest::keyClick(&View(), Qt::Key_Up);
    QTest::keyClick(&View(), Qt::Key_Up);
    EXPECT_EQ(Focused(), &Field()) << "Up from the first result";
    QTest::keyClick(&Field(), Qt::Key_Return);
    EXPECT_EQ(Focused(), &View());
    EXPECT_EQ(View().CurrentKey(), (TaskKey{"i", ""}));

    // Space completes: the row moves to the Completed group.
    QTest::keyClick(&View(), Qt::Key_Space);
    EXPECT_NE(env.Find("i")->tCompleted, 0);
    // The completed row now sorts into the Completed group after Someday and leaves Inbox.
    EXPECT_EQ(Shown(), "Next: Milk two | Someday: Milk three | Completed: Milk one");
    // Delete trashes.
    ASSERT_TRUE(View().SetCurrentKey({"s", ""}));
    QTest::keyClick(&View(), Qt::Key_Delete);
    EXPECT_NE(env.Find("s")->tTrashed, 0);
    EXPECT_EQ(Shown(), "Next: Milk two | Completed: Milk one | Trash: Milk three");
    // Space in Completed opens the task again; Delete in the Trash deletes for good.
    ASSERT_TRUE(View().SetCurrentKey({"i", ""}));
    QTest::keyClick(&View(), Qt::Key_Space);
    // Space on a completed row clears tCompleted, and the row returns to Inbox in the check at
    // 224.
    EXPECT_EQ(env.Find("i")->tCompleted, 0);
    ASSERT_TRUE(View().SetCurrentKey({"s", ""}));
    // "s" is already in the Trash here, so this Delete removes it from the results altogether.
    QTest::keyClick(&View(), Qt::Key_Delete);
    EXPECT_EQ(Shown(), "Inbox: Milk one | Next: Milk two");

    // Escape from the results ends the search too.
    QTest::keyClick(&View(), Qt::Key_Escape);
    EXPECT_FALSE(Field().isVisible());
    // Ending the search marks the box that was marked before it, Today.
    EXPECT_EQ(left->MarkedBox(), Box::Today);
    EXPECT_FALSE(board->Searching());
}

TEST_F(SearchUiTest, shouldEditAResultInPlaceAndSearchAgainAfterTheSave) {
    AddTitled("n", "next", "Milk two");
    AddTitled("m", "next", "Milk four");
    BuildSearch(Box::Inbox);
    // A real editor factory is used here, built on the test's commands, so closing the editor
    // writes the title to the store.
    View().SetEditorFactory(MakeEditorFactory(*commands));
    search->Open();
    Type(QStringLiteral("milk"));
    QTest::keyClick(&Field(), Qt::Key_Down);
    ASSERT_EQ(View().CurrentKey(), (TaskKey{"m", ""}));

    QTest::keyClick(&View(), Qt::Key_Return);
    auto* editor = dynamic_cast<CEditSchedulteItemDlg*>(View().OpenEditor());
    ASSERT_NE(editor, nullptr);
    editor->TitleEdit()->SetText(QStringLiteral("Cream four"));
    // Escape in the editor closes it (saving), the search stays.
    ASSERT_TRUE(View().CloseEditor());
    EXPECT_EQ(env.Find("m")->sTitle, "Cream four");
    // "Cream four" no longer matches "milk", so the search runs again after the save and drops it.
    EXPECT_EQ(Shown(), "Next: Milk two");
    EXPECT_TRUE(board->Searching());

    Retype(QStringLiteral("cream"));
    EXPECT_EQ(Shown(), "Next: Cream four");

    // Typing a new search saves a row still open for editing.
    QTest::keyClick(&Field(), Qt::Key_Down);
    QTest::keyClick(&View(), Qt::Key_Return);
    editor = dynamic_cast<CEditSchedulteItemDlg*>(View().OpenEditor());
    ASSERT_NE(editor, nullptr);
    editor->TitleEdit()->SetText(QStringLiteral("Cream five"));
    // The editor is still open when Open() and new typing start a search. The edit must be saved
    // first, or "Cream five" would be lost.
    search->Open();
    Type(QStringLiteral("five"));
    EXPECT_FALSE(View().HasOpenEditor());
    EXPECT_EQ(env.Find("m")->sTitle, "Cream five");
    EXPECT_EQ(Shown(), "Next: Cream five");
}

// A double click opens a result's editor as its own box would: a completed
// task's editor saves nothing when it closes, an open one's does.
TEST_F(SearchUiTest, shouldOpenEachResultByDoubleClickAsItsBoxWould) {
    AddTitled("n", "next", "Milk two");
    TaskRecord done = Task("c", "next");
    done.sTitle = "Milk done";
    done.tCompleted = Local(2024, 5, 14);
    env.Add(done);
    BuildSearch(Box::Inbox);
    std::vector<Box> boxes;
    // The factory records the box each editor is opened for and returns a FakeEditor, so the test
    // can count saves without a real editor.
    View().SetEditorFactory([&boxes](QWidget* parent, const TaskKey& key, Box box) {
        boxes.push_back(box);
        return new FakeEditor(parent, key);
    });
    search->Open();
    Type(QStringLiteral("milk"));
    ASSERT_EQ(Shown(), "Next: Milk two | Completed: Milk done");

    for (const char* id : {"c", "n"}) {
        // The double click lands at the centre of the row's title cell.
        const QPoint title = View().CellRect(Row(id), RowCell::Title).center();
        QTest::mouseDClick(View().viewport(), Qt::LeftButton, {}, title);
        ASSERT_TRUE(View().HasOpenEditor()) << id;
        EXPECT_EQ(View().OpenEditor()->Key(), (TaskKey{id, ""}));
        ASSERT_TRUE(View().CloseEditor());
    }
    // The boxes follow the click order: "c" opens as Completed, "n" as Next.
    EXPECT_EQ(boxes, (std::vector<Box>{Box::Completed, Box::Next}));
    EXPECT_EQ(FakeEditor::nSaves, 1) << "only the open task's editor saves";
}

TEST_F(SearchUiTest, shouldFollowChangesOfTheStoreAndNeverShowADeletedTask) {
    AddTitled("a", "next", "Milk one");
    AddTitled("b", "inbox", "Milk two");
    BuildSearch();
    search->Open();
    Type(QStringLiteral("milk"));
    ASSERT_EQ(Shown(), "Inbox: Milk two | Next: Milk one");
    ASSERT_TRUE(View().SetCurrentKey({"b", ""}));

    // What a sync would do: one task deleted, one added.
    ASSERT_EQ(env.store->DeleteTask("b", "", false), WX_OK);
    AddTitled("c", "noplan", "Milk three");
    ASSERT_EQ(board->Refresh(), WX_OK);
    EXPECT_EQ(Shown(), "Next: Milk one | Someday: Milk three");
    // The selected row "b" is gone, and the selection is cleared rather than moved to another row.
    EXPECT_FALSE(View().CurrentKey().has_value());
}

TEST_F(SearchUiTest, shouldMoveADroppedResultFromItsOwnBox) {
    AddTitled("s", "noplan", "Milk later");
    BuildSearch(Box::Today);
    search->Open();
    Type(QStringLiteral("milk"));
    ASSERT_EQ(Shown(), "Someday: Milk later");
    // The mime data stays owned here; info.pData only borrows it for the forwarded drop, so data
    // must live until the call returns.
    std::unique_ptr<QMimeData> data(WxMakeTaskMimeData(WxTaskKey{"s", ""}));
    CWxDropInfo info;
    info.pData = data.get();
    ASSERT_TRUE(left->OnWxDropForwarded(info, CLeftPanelDlg::kInboxButton));
    // The drop on the Inbox button moves the task out of Someday, and the search regroups it under
    // Inbox without closing.
    EXPECT_EQ(env.Find("s")->sAttribute, "inbox");
    EXPECT_EQ(Shown(), "Inbox: Milk later");
}

// After a slow search the next letters wait for a pause in the typing; Down
// does not wait.
TEST_F(SearchUiTest, shouldWaitForAPauseInTheTypingOnlyAfterASlowSearch) {
    AddTitled("a", "next", "Milk");
    AddTitled("b", "inbox", "Mint tea");
    AddTitled("c", "inbox", "Mild cheese");
    BuildSearch();
    search->SetPacing(-1, 40);  // every search counts as slow
    search->Open();
    // With nothing typed before, the first letter is searched at once even though searches count
    // as slow.
    Type(QStringLiteral("m"));
    EXPECT_EQ(Shown(), "Inbox: Mint tea, Mild cheese | Next: Milk") << "the first letter at once";
    Type(QStringLiteral("il"));
    EXPECT_TRUE(search->SearchPending());
    // "il" waits, so the results are still those for "m".
    EXPECT_EQ(Shown(), "Inbox: Mint tea, Mild cheese | Next: Milk");
    // Once the pause ends, "mil" drops Mint tea.
    EXPECT_TRUE(QTest::qWaitFor([this] { return Shown() == "Inbox: Mild cheese | Next: Milk"; }));

    Type(QStringLiteral("k"));
    ASSERT_TRUE(search->SearchPending());
    // Down runs the waiting "milk" search at once and moves to its first result, "a".
    QTest::keyClick(&Field(), Qt::Key_Down);
    EXPECT_FALSE(search->SearchPending());
    EXPECT_EQ(Shown(), "Next: Milk");
    EXPECT_EQ(View().CurrentKey(), (TaskKey{"a", ""}));

    // Escape forgets a search still waiting.
    search->Open();
    Type(QStringLiteral("x"));
    ASSERT_TRUE(search->SearchPending());
    // Escape drops the waiting "x" search so that it never runs after the search has ended.
    QTest::keyClick(&Field(), Qt::Key_Escape);
    EXPECT_FALSE(search->SearchPending());
    EXPECT_FALSE(board->Searching());
}

// Pictures of a search (saved when WEXO_SCREENSHOT_DIR names a folder;
// WEXO_SCREENSHOT_LANG=2 for Simplified Chinese, 3 for Traditional): results
// from several boxes, the field over a box, and no match.
TEST_F(SearchUiTest, shouldPictureTheResultsTheOpenFieldAndNoMatch) {
    const QByteArray lang = qgetenv("WEXO_SCREENSHOT_LANG");
    // An empty variable selects table 0. Any other value goes through toInt, which gives 0 for
    // text that is not a number.
    LoadLanguageTableFromText(lang.isEmpty() ? 0 : lang.toInt(), BuiltinLanguageText());
    AddTitled("a", "inbox", "Pay the rent for the flat");
    // The title mixes escaped bytes with "rent", so the typed term "rent" still finds it.
    AddTitled("b", "plan", "\xE4\xBA\xA4\xE6\x88\xBF\xE7\xA7\x9F rent", Local(2024, 5, 15, 9));
    TaskRecord next = Task("c", "next");
    next.sTitle = "Ask the landlord about the rent increase";
    next.sProject = "Flat";
    next.vTags = {"bills"};
    env.Add(next);
    AddTitled("d", "plan", "Rent a car for the trip", Local(2024, 5, 20));
    TaskRecord done = Task("e", "next");
    done.sTitle = "Rent receipt";
    done.tCompleted = Local(2024, 5, 14);
    env.Add(done);
    BuildSearch(Box::Today);

    search->Open();
    // Pending events are handled so the layout settles before each picture.
    QApplication::processEvents();
    Screenshot(*host, QStringLiteral("search-open"));
    Type(QStringLiteral("rent"));
    QApplication::processEvents();
    // The five groups are counted as top-level rows of the model.
    EXPECT_EQ(board->Tasks().rowCount(), 5) << "Inbox, Today, Next, Scheduled, Completed";
    EXPECT_TRUE(View().isVisible());
    // Down moves focus into the results so the picture shows a selected row.
    QTest::keyClick(&Field(), Qt::Key_Down);
    Screenshot(*host, QStringLiteral("search-results"));
    search->Open();
    Type(QStringLiteral("zebra crossing"));
    QApplication::processEvents();
    EXPECT_TRUE(list->EmptyPanel()->isVisible());
    Screenshot(*host, QStringLiteral("search-no-match"));
    // Table 0 is loaded again so that later tests do not run in the language chosen for the
    // pictures.
    LoadLanguageTableFromText(0, BuiltinLanguageText());
}

}  // namespace
