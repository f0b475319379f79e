// Pictures of the two panels for every box with 0, 1 and 30 tasks (saved when
// WEXO_SCREENSHOT_DIR names a folder; WEXO_SCREENSHOT_LANG=2 for Simplified
// Chinese, 3 for Traditional). The test itself checks that every box shows
// its tasks or its empty text.
#include <QTest>

#include "lang/language_table.h"
#include "uikit/wx_static.h"
#include "uimodel/task_list_model.h"
#include "view_support.h"

using namespace wexo;
using namespace wexo::test;

namespace {

// Tests fill the store with Fill before Build, because Build makes the board over the store and
// shows Today straight away; ShootEveryBox then walks all boxes.
class PanelPictures : public PanelsFixture {
protected:
    // Task i takes its title and attribute by i % 6, and each other field turns on by its own
    // remainder. For i = 9: plan, start 15 May 18:00, deadline 23 May 17:30, context home, tags,
    // and trashed.
    void Fill(int count) {
        const char* titles[] = {"Pay the rent",
                                "Call the plumber about the kitchen tap",
                                "\xE4\xB9\xB0\xE7\x89\x9B\xE5\xA5\xB6",  // 买牛奶
                                "Book flights for the summer holidays with the whole family "
                                "and the dog",
                                "Review quarterly report",
                                "\xE5\x87\x86\xE5\xA4\x87\xE4\xBC\x9A\xE8\xAE\xAE\xE6\x9D\x90"
                                "\xE6\x96\x99"};  // 准备会议材料
        const char* attributes[] = {"inbox", "plan", "next", "plan", "noplan", "waiting"};
        // Static because tasks keep its address after Fill returns; every task given it shares
        // this one record.
        static ReminderRecord popup{"popup", "relative", 0, 0, "", ""};
        for (int i = 0; i < count; ++i) {
            TaskRecord t = Task("t" + std::to_string(100 + i), attributes[i % 6]);
            t.sTitle = titles[i % 6];
            t.tCreated = 1000 + i;
            t.nPriority = i % 4;
            if (t.sAttribute == "plan") {
                // Day 15, 18 or 21 by i % 3; odd i start at 9 + i % 10 o'clock and even i are
                // all-day, so i = 1 starts 18 May 10:00.
                t.tStartAt = Local(2024, 5, 15 + (i % 3) * 3, i % 2 ? 9 + i % 10 : 0);
                t.bAllDay = i % 2 ? 0 : 1;
            }
            if (i % 3 == 0) t.tEndAt = Local(2024, 5, 14 + i % 25, 17, 30);
            if (i % 4 == 1)
                t.sContext = i % 8 == 1 ? "home" : "\xE5\x8A\x9E\xE5\x85\xAC\xE5\xAE\xA4";
            if (i % 5 == 2) t.sProject = "Flat";
            if (i % 6 == 3) t.vTags = {"bills", "urgent"};
            if (i % 7 == 4) t.sNotes = "Some notes";
            if (i % 9 == 5 && t.tStartAt) {
                popup.tTime = t.tStartAt - 900;
                t.vReminders = {&popup};
            }
            if (i % 11 == 6 && t.tStartAt) {
                t.sMode = "daily";
                t.nCycle = 1;
            }
            // Completed on 14, 13, 12 or 11 May by i % 4, so i = 18 gives 12 May.
            if (i % 10 == 8) t.tCompleted = Local(2024, 5, 14 - i % 4);
            if (i % 13 == 9) t.tTrashed = Local(2024, 5, 13);
            env.Add(t);
        }
    }

    // processEvents lets each switch settle before the checks, which need exactly one of the empty
    // text and the row view visible; pictures are named like one-box3.
    void ShootEveryBox(const std::string& name) {
        for (int b = 0; b < kBoxCount; ++b) {
            Show(static_cast<Box>(b));
            QApplication::processEvents();
            const bool empty = board->Tasks().TaskCount() == 0;
            EXPECT_EQ(list->EmptyPanel()->isVisible(), empty) << "box " << b;
            EXPECT_EQ(View().isVisible(), !empty) << "box " << b;
            Screenshot(*host, QString::fromStdString(name + "-box" + std::to_string(b)));
        }
    }
};

// Table 0 when the variable is unset; QByteArray::toInt also gives 0 for text that is not a
// number.
int Language() {
    const QByteArray lang = qgetenv("WEXO_SCREENSHOT_LANG");
    return lang.isEmpty() ? 0 : lang.toInt();
}

TEST_F(PanelPictures, shouldShowEveryBoxWithoutTasks) {
    // Loaded before Build so the panels are made with that table's texts; table 0 is put back at
    // the end so the choice does not carry into later tests.
    LoadLanguageTableFromText(Language(), BuiltinLanguageText());
    Build();
    ShootEveryBox("empty");
    LoadLanguageTableFromText(0, BuiltinLanguageText());
}

TEST_F(PanelPictures, shouldShowEveryBoxWithOneTask) {
    LoadLanguageTableFromText(Language(), BuiltinLanguageText());
    Fill(1);
    Build();
    ShootEveryBox("one");
    LoadLanguageTableFromText(0, BuiltinLanguageText());
}

TEST_F(PanelPictures, shouldShowEveryBoxWithThirtyTasks) {
    LoadLanguageTableFromText(Language(), BuiltinLanguageText());
    Fill(30);
    Build();
    // t103 (i = 3) starts 15 May 12:00, so it lies in Today, where it is set again and asserted
    // below.
    View().SetCurrentKey({"t103", ""});
    ShootEveryBox("thirty");
    Show(Box::Today);
    ASSERT_TRUE(View().SetCurrentKey({"t103", ""}));
    QTest::mouseMove(View().viewport(),
                     View().CellRect(View().CurrentIndex(), RowCell::Check).center());
    Screenshot(*host, QStringLiteral("thirty-today-hover"));
    LoadLanguageTableFromText(0, BuiltinLanguageText());
}

}  // namespace
