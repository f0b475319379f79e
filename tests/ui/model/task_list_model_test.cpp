/*
 * Drives the task board's Qt models against a store set up by PlanningStore, with the clock fixed
 * on a Shanghai Wednesday afternoon. Each model handed to Tester gets a QAbstractItemModelTester
 * that reports through qWarning. The fixture's message handler collects those reports, and its
 * destructor turns each one into a test failure. The tests call Show to pick a box and grouping
 * and Refresh to pick up store changes. They check a row's roles and refreshes that update rows in
 * place without a reset. They also cover a moved row, a refresh owed while another thread holds
 * the store lock, and the sorted lists of projects and tags.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <future>
#include <thread>

#include "domain/task_labels.h"
#include "planning/planning_result.h"
#include "planning_support.h"
#include "uimodel/box_board.h"
#include "uimodel/task_roles.h"

using namespace wexo;
using namespace wexo::test;

namespace {

// The item model tester reports through qWarning; every report fails the test.
std::vector<std::string> g_modelFailures;

// Only debug and info messages are ignored; warnings and anything more severe, including the model
// tester's reports, are kept as failures.
void CollectFailures(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) g_modelFailures.push_back(message.toStdString());
}

// One QCoreApplication serves the whole process and is made on first use; argc and argv are static
// because Qt requires them to outlive the application object.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "uimodel_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

class BoardTest : public testing::Test {
protected:
    BoardTest() : env("Asia/Shanghai") {
        App();
        UseEnglishTexts();
        env.clock.Set(Local(2024, 5, 15, 14, 0));  // a Wednesday
        g_modelFailures.clear();
        // The previous handler is kept so the destructor can put it back.
        m_previousHandler = qInstallMessageHandler(CollectFailures);
    }
    ~BoardTest() override {
        // The handler is restored before the collected messages are reported, so later output goes
        // to the usual place.
        qInstallMessageHandler(m_previousHandler);
        for (const std::string& failure : g_modelFailures) ADD_FAILURE() << failure;
    }

    // Gives each task the same creation time so they differ only in the fields set here; only a
    // "plan" task gets a start, at midnight of the fixed day.
    TaskRecord* AddTask(const std::string& id, const char* attribute,
                        const std::string& project = "", int priority = 0) {
        TaskRecord t = Task(id, attribute);
        t.sProject = project;
        t.nPriority = priority;
        t.tCreated = 100;
        if (std::string(attribute) == "plan") t.tStartAt = Local(2024, 5, 15);
        return env.Add(t);
    }

    // Warning mode routes problems through qWarning into the collected failures instead of
    // stopping the run; the testers stay alive in m_testers so they check every change the test
    // makes.
    void Tester(QAbstractItemModel* model) {
        m_testers.push_back(std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Warning));
    }

    // Reads the display text of each child row of the named group, top to bottom.
    std::vector<std::string> Titles(TaskListModel& model, const std::string& group) {
        std::vector<std::string> titles;
        const QModelIndex parent = model.GroupIndex(group);
        for (int i = 0; i < model.rowCount(parent); ++i)
            titles.push_back(model.index(i, 0, parent).data().toString().toStdString());
        return titles;
    }

    PlanningStore env;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> m_testers;
    QtMessageHandler m_previousHandler = nullptr;
};

TEST_F(BoardTest, shouldShowTheGroupsAndEveryRoleARowPaints) {
    ContactRecord mate{"mate@example.com", "", "", "Mate", "", "", 0, 0, 0, ""};
    ASSERT_EQ(env.store->AddContact(std::make_unique<ContactRecord>(mate)), WX_OK);
    ReminderRecord popup{"popup", "relative", Local(2024, 5, 15, 18, 0), 0, "", ""};
    AssignItem assignment{"mate@example.com", "", "", ""};
    TaskRecord t = Task("rich", "plan");
    t.sTitle = "Pay rent";
    t.bAllDay = 0;
    t.tStartAt = Local(2024, 5, 15, 18, 15);
    t.tEndAt = Local(2024, 5, 18);
    t.nPriority = 3;
    t.sContext = "home";
    t.sProject = "Flat";
    t.vTags = {"bills", "money"};
    t.sNotes = "transfer by Friday";
    t.vReminders = {&popup};
    t.vAssignItems = {&assignment};
    env.Add(t);
    TaskRecord daily = Task("daily", "plan");
    daily.sMode = "daily";
    daily.nCycle = 1;
    daily.tStartAt = Local(2024, 5, 1);
    env.Add(daily);

    BoxBoard board(*env.store);
    Tester(&board.Tasks());
    Tester(&board.Boxes());
    ASSERT_EQ(board.Show(Box::Today, GroupBy::Default), WX_OK);

    TaskListModel& model = board.Tasks();
    const QModelIndex row = model.IndexOf("rich", "");
    ASSERT_TRUE(row.isValid());
    EXPECT_EQ(row.data().toString(), "Pay rent");
    EXPECT_EQ(row.data(RowKindRole).toInt(), static_cast<int>(RowKind::Task));
    EXPECT_EQ(row.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(row.data(PriorityRole).toInt(), 3);
    // The start is today, so only the time is shown; the end on 18 May seen from 15 May gives "3d
    // left".
    EXPECT_EQ(row.data(StartTextRole).toString(), "18:15");
    EXPECT_EQ(row.data(StartToneRole).toInt(), static_cast<int>(LabelTone::Blue));
    EXPECT_EQ(row.data(DeadlineTextRole).toString(), "3d left");
    EXPECT_EQ(row.data(ContextRole).toString(), "home");
    EXPECT_EQ(row.data(ProjectRole).toString(), "Flat");
    EXPECT_EQ(row.data(TagsRole).toStringList(), (QStringList{"bills", "money"}));
    EXPECT_TRUE(row.data(HasNotesRole).toBool());
    EXPECT_EQ(row.data(NotesRole).toString(), "transfer by Friday");
    EXPECT_TRUE(row.data(HasReminderRole).toBool());
    EXPECT_EQ(row.data(ReminderLinesRole).toStringList().size(), 1);
    EXPECT_TRUE(row.data(ForwardedRole).toBool());
    // The forward line names the contact found by the assignment's address, using the display name
    // "Mate".
    EXPECT_EQ(row.data(ForwardLinesRole).toStringList(), QStringList{"To Mate"});
    EXPECT_TRUE(row.data(MarkedRole).toBool() == false);
    // The accessible text joins the title, start text and deadline text with commas.
    EXPECT_EQ(row.data(AccessibleTextRole).toString(), "Pay rent, 18:15, 3d left");
    EXPECT_TRUE(row.parent().isValid());
    EXPECT_EQ(row.parent().data(RowKindRole).toInt(), static_cast<int>(RowKind::Group));

    // Today's occurrence of the daily task, built for display.
    const QModelIndex occurrence = model.IndexOf("daily", "20240515");
    ASSERT_TRUE(occurrence.isValid());
    EXPECT_TRUE(occurrence.data(GeneratedRole).toBool());
    EXPECT_FALSE(occurrence.data(RepeatingRole).toBool());  // an occurrence is an ordinary task

    EXPECT_EQ(board.Boxes().index(1).data().toString(), "Today");
    // Today's count of 2 matches the two rows shown, the rich task and today's occurrence of the
    // daily task.
    EXPECT_EQ(board.Boxes().index(1).data(BoxListModel::CountRole).toInt(), 2);
    EXPECT_TRUE(board.Boxes().index(1).data(BoxListModel::ShowsCountRole).toBool());
    EXPECT_EQ(board.Boxes().index(7).data(BoxListModel::IconKeyRole).toString(), "box-trash");

    // Completed rows carry a ticked box, the Trash none.
    ASSERT_EQ(env.store->CompleteTask("rich", "", true, true), WX_OK);
    ASSERT_EQ(board.Show(Box::Completed, GroupBy::Default), WX_OK);
    // Show reuses the same TaskListModel, so the reference taken earlier now lists the Completed
    // box.
    EXPECT_EQ(model.IndexOf("rich", "").data(Qt::CheckStateRole).toInt(), Qt::Checked);
    ASSERT_EQ(env.store->TrashTask("rich", "", true, true), WX_OK);
    ASSERT_EQ(board.Show(Box::Trash, GroupBy::Default), WX_OK);
    // An invalid variant means Trash rows offer no check state at all, not merely an unchecked
    // one.
    EXPECT_FALSE(model.IndexOf("rich", "").data(Qt::CheckStateRole).isValid());
}

// Refreshes after changes move rows in place: no reset, the other rows keep
// their persistent indexes (a view's selection), groups keep their collapse
// state.
TEST_F(BoardTest, shouldUpdateRowsInPlaceAndKeepSelectionAndCollapse) {
    // Home tasks get priorities 0, 1, 2, 0, 1, 2, so the box holds 10 tasks in two project groups.
    for (int i = 0; i < 6; ++i) AddTask("home" + std::to_string(i), "next", "Home", i % 3);
    for (int i = 0; i < 4; ++i) AddTask("garden" + std::to_string(i), "next", "Garden");
    BoxBoard board(*env.store);
    TaskListModel& model = board.Tasks();
    Tester(&model);
    ASSERT_EQ(board.Show(Box::Next, GroupBy::Default), WX_OK);  // grouped by project
    ASSERT_TRUE(model.GroupIndex("Home").isValid());
    // Collapsing is done through setData on the group's index with GroupCollapsedRole.
    ASSERT_TRUE(model.setData(model.GroupIndex("Garden"), true, GroupCollapsedRole));

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // A persistent index follows its row through inserts and removals, as a view's selection
    // would.
    const QPersistentModelIndex selected = model.IndexOf("home4", "");
    ASSERT_TRUE(selected.isValid());

    // One task leaves the box.
    ASSERT_EQ(env.store->CompleteTask("home0", "", true, true), WX_OK);
    ASSERT_EQ(board.Refresh(), WX_OK);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_FALSE(model.IndexOf("home0", "").isValid());

    // One arrives.
    AddTask("home9", "next", "Home", 2);
    ASSERT_EQ(board.Refresh(), WX_OK);
    EXPECT_EQ(inserted.count(), 1);

    // One changes its title only: its row is told, nothing moves.
    TaskRecord edit = *env.Find("home4");
    edit.sTitle = "renamed";
    ASSERT_EQ(env.store->ModifyTask(edit, true), WX_OK);
    // Earlier refreshes may already have emitted dataChanged, so the count is compared with its
    // value just before this refresh.
    const int changesBefore = static_cast<int>(changed.count());
    ASSERT_EQ(board.Refresh(), WX_OK);
    EXPECT_EQ(changed.count(), changesBefore + 1);
    EXPECT_EQ(selected.data().toString(), "renamed");

    // Nothing changed: nothing is told.
    const int quiet = static_cast<int>(changed.count() + inserted.count() + removed.count());
    ASSERT_EQ(board.Refresh(), WX_OK);
    EXPECT_EQ(changed.count() + inserted.count() + removed.count(), quiet);

    EXPECT_EQ(resets.count(), 0);
    ASSERT_TRUE(selected.isValid());
    EXPECT_EQ(selected.data(TaskIdRole).toString(), "home4");
    EXPECT_TRUE(model.GroupIndex("Garden").data(GroupCollapsedRole).toBool());
    // 10 tasks at the start, minus home0 and plus home9, leaves 10 in the Next box.
    EXPECT_EQ(board.Boxes().index(2).data(BoxListModel::CountRole).toInt(), 10);

    // The collapse state is remembered while a group of its title is shown.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(env.store->TrashTask("garden" + std::to_string(i), "", true, true), WX_OK);
    ASSERT_EQ(board.Refresh(), WX_OK);
    // With all four Garden tasks gone the group disappears, which drops its remembered collapse
    // state.
    EXPECT_FALSE(model.GroupIndex("Garden").isValid());
    // This call, with its last argument false, brings garden1 back, as the Garden group
    // reappearing after the refresh shows.
    ASSERT_EQ(env.store->TrashTask("garden1", "", true, false), WX_OK);
    ASSERT_EQ(board.Refresh(), WX_OK);
    ASSERT_TRUE(model.GroupIndex("Garden").isValid());
    EXPECT_FALSE(model.GroupIndex("Garden").data(GroupCollapsedRole).toBool());

    // Another grouping starts afresh.
    ASSERT_EQ(board.Show(Box::Next, GroupBy::Priority), WX_OK);
    // A new grouping rebuilds the groups, so the model is reset once rather than edited.
    EXPECT_EQ(resets.count(), 1);
}

// A task whose place in the order changes shows at its new place, under its
// key; the rows around it stay.
TEST_F(BoardTest, shouldMoveARowWhoseOrderChanged) {
    for (int i = 0; i < 5; ++i) AddTask("t" + std::to_string(i), "next", "P");
    BoxBoard board(*env.store);
    TaskListModel& model = board.Tasks();
    Tester(&model);
    ASSERT_EQ(board.Show(Box::Next, GroupBy::Default), WX_OK);
    EXPECT_EQ(Titles(model, "P"), (std::vector<std::string>{"t0", "t1", "t2", "t3", "t4"}));
    const QPersistentModelIndex neighbour = model.IndexOf("t1", "");

    TaskRecord edit = *env.Find("t3");
    // All five tasks share a priority and project; raising t3 to 3 puts it first in the group.
    edit.nPriority = 3;
    ASSERT_EQ(env.store->ModifyTask(edit, true), WX_OK);
    ASSERT_EQ(board.Refresh(), WX_OK);

    EXPECT_EQ(Titles(model, "P"), (std::vector<std::string>{"t3", "t0", "t1", "t2", "t4"}));
    EXPECT_EQ(model.IndexOf("t3", "").row(), 0);
    ASSERT_TRUE(neighbour.isValid());
    // t1 goes from row 1 to row 2 because t3 is now above it, while its persistent index stays
    // valid.
    EXPECT_EQ(neighbour.row(), 2);
}

// While another thread holds the store lock (a sync merge), the models keep
// what they show and the refresh is owed.
TEST_F(BoardTest, shouldKeepWhatItShowsWhileTheStoreIsBusy) {
    AddTask("a", "inbox");
    BoxBoard board(*env.store);
    ASSERT_EQ(board.Show(Box::Inbox, GroupBy::Default), WX_OK);
    ASSERT_EQ(board.Tasks().TaskCount(), 1);

    std::promise<void> locked, release;
    // The promises order the threads: the refresh runs only after the lock is taken, and the lock
    // is held until the checks are done.
    std::thread merge([&] {
        std::lock_guard lock(env.store->Mutex());
        locked.set_value();
        release.get_future().wait();
    });
    locked.get_future().wait();
    // Refresh does not wait for the lock; it reports the store busy and marks the refresh as owed.
    EXPECT_EQ(board.Refresh(), WX_S_STORE_BUSY);
    EXPECT_TRUE(board.Pending());
    EXPECT_EQ(board.Tasks().IndexOf("a", "").data().toString(), "a");
    release.set_value();
    merge.join();

    AddTask("b", "inbox");
    // Tick carries out the owed refresh, which also picks up task b added after the lock was
    // released.
    ASSERT_EQ(board.Tick(), WX_OK);
    EXPECT_FALSE(board.Pending());
    EXPECT_EQ(board.Tasks().TaskCount(), 2);
}

TEST_F(BoardTest, shouldListTheOfferedProjectsContextsAndTagsInNameOrder) {
    // The third name is non-ASCII UTF-8; it sorts after the ASCII names in the checked order.
    for (const char* name : {"Work", "Garden", "\xE5\xAE\xB6"}) {
        auto project = std::make_unique<ProjectRecord>();
        project->sName = name;
        ASSERT_EQ(env.store->AddProject(std::move(project)), WX_OK);
        auto tag = std::make_unique<TagRecord>();
        tag->sName = name;
        ASSERT_EQ(env.store->AddTag(std::move(tag)), WX_OK);
    }
    BoxBoard board(*env.store);
    Tester(&board.Projects());
    ASSERT_EQ(board.Show(Box::Inbox, GroupBy::Default), WX_OK);
    EXPECT_EQ(board.Projects().Names(),
              (std::vector<std::string>{"Garden", "Work", "\xE5\xAE\xB6"}));
    QSignalSpy removed(&board.Projects(), &QAbstractItemModel::rowsRemoved);
    ASSERT_EQ(env.store->DeleteProject("Garden"), WX_OK);
    ASSERT_EQ(board.Refresh(), WX_OK);
    EXPECT_EQ(board.Projects().Names(), (std::vector<std::string>{"Work", "\xE5\xAE\xB6"}));
    // Deleting one project removes a single row instead of resetting the model.
    EXPECT_EQ(removed.count(), 1);
    // Only the project was deleted, so all three tags remain.
    EXPECT_EQ(board.Tags().rowCount(), 3);
}

}  // namespace
