/*
 * Checks CWxStackLayout, which places child windows one after another along a column or a row from
 * either end. Each window has its own margins, the owner can have a band, and the last window can
 * fill the space that is left. Each test builds an owner with plain child widgets, adds them with
 * margins and a side, lays them out and compares their geometries. The layout runs through Run,
 * through a resize of the owner, or as the owner's own layout.
 */
#include <QTest>

#include "uikit/stack_layout.h"

namespace {

QWidget* Child(QWidget* owner, int w, int h) {
    auto* child = new QWidget(owner);
    child->resize(w, h);
    return child;
}

}  // namespace

class StackLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void shouldStackAColumnFromBothEndsAndFillBetween() {
        // The left panel's arrangement in a 178 x 400 panel.
        QWidget owner;
        owner.resize(178, 400);
        QWidget* heading = Child(&owner, 50, 16);
        QWidget* inbox = Child(&owner, 183, 22);
        QWidget* trash = Child(&owner, 178, 22);
        QWidget* completed = Child(&owner, 178, 22);
        QWidget* list = Child(&owner, 178, 88);
        auto* layout = new CWxStackLayout(CWxStackLayout::Direction::Vertical, &owner);
        layout->SetLastFills(true);
        // Margins are given as left, top, right, bottom. The heading has 5 above and 4 below, so
        // the next top window starts at 5 + 16 + 4 = 25.
        layout->AddWindow(heading, 0, 5, 0, 4, CWxStackLayout::FromTop);
        // The trailing true keeps the window's own width and centres it. 183 in 178 gives x = (178
        // - 183) / 2 = -2 in integer division.
        layout->AddWindow(inbox, 0, 0, 0, 0, CWxStackLayout::FromTop, true);
        // Bottom windows stack upward. trash ends 5 above the edge, so its top is at 373, and
        // completed sits directly above it at 351.
        layout->AddWindow(trash, 0, 0, 0, 5, CWxStackLayout::FromBottom, true);
        layout->AddWindow(completed, 0, 0, 0, 0, CWxStackLayout::FromBottom, true);
        // Added last with filling on, list takes the space between the top cursor at 47 and the
        // bottom cursor at 351, less its margins: y is 50 and height is 351 - 2 - 50 = 299.
        layout->AddWindow(list, 0, 3, 0, 2, CWxStackLayout::FromTop, true);
        layout->Run();

        QCOMPARE(heading->geometry(), QRect(0, 5, 178, 16));  // spans the width
        QCOMPARE(inbox->geometry(), QRect(-2, 25, 183, 22));  // centred, keeps its width
        QCOMPARE(trash->geometry(), QRect(0, 400 - 5 - 22, 178, 22));
        QCOMPARE(completed->geometry(), QRect(0, 373 - 22, 178, 22));
        // The filler takes what is left between the cursors, less its margins.
        QCOMPARE(list->geometry(), QRect(0, 47 + 3, 178, 351 - 2 - 50));
    }

    void shouldRunAgainWhenTheOwnerIsResized() {
        QWidget owner;
        owner.resize(300, 200);
        QWidget* top = Child(&owner, 10, 20);
        QWidget* fill = Child(&owner, 10, 10);
        auto* layout = new CWxStackLayout(CWxStackLayout::Direction::Vertical, &owner);
        // Owner margins are left, top, right, bottom: 1, 28, 1, 30.
        layout->SetMargins(1, 28, 1, 30);
        layout->SetLastFills(true);
        layout->AddWindow(top, 0, 0, 0, 0, CWxStackLayout::FromTop);
        layout->AddWindow(fill, 0, 0, 0, 0, CWxStackLayout::FromTop);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        // The resize alone reruns the layout. The width becomes 500 - 2 = 498, and the filler ends
        // 30 above the bottom.
        owner.resize(500, 400);
        QCOMPARE(top->geometry(), QRect(1, 28, 498, 20));
        QCOMPARE(fill->geometry(), QRect(1, 48, 498, 400 - 30 - 48));
    }

    void shouldGiveHiddenAndDisabledWindowsNoPlace_data() {
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<int>("thirdX");
        // Buttons 20 wide, each 32 from the previous one.
        QTest::newRow("shown and enabled") << false << false << 32 + 20 + 32 + 20 + 32;
        QTest::newRow("hidden and disabled: no gap") << true << true << 32 + 20 + 32;
        QTest::newRow("hidden but enabled keeps its place") << true << false << 136;
        QTest::newRow("disabled but shown keeps its place") << false << true << 136;
    }

    void shouldGiveHiddenAndDisabledWindowsNoPlace() {
        QFETCH(bool, hidden);
        QFETCH(bool, disabled);
        QFETCH(int, thirdX);
        // The list page's toolbar: a 50-pixel band at the bottom.
        QWidget owner;
        owner.resize(600, 400);
        QWidget* buttons[3] = {Child(&owner, 20, 20), Child(&owner, 20, 20), Child(&owner, 20, 20)};
        buttons[1]->setVisible(!hidden);
        buttons[1]->setEnabled(!disabled);
        auto* layout = new CWxStackLayout(CWxStackLayout::Direction::Horizontal, &owner);
        // A 50-pixel band on the bottom edge starts at y 350. The 20-pixel button is centred in
        // the 40 pixels left after its bottom margin of 10, which puts it at y 360.
        layout->SetBand(CWxStackLayout::Band::Bottom, 50);
        for (QWidget* button : buttons)
            layout->AddWindow(button, 32, 0, 0, 10, CWxStackLayout::FromLeft, true);
        layout->Run();

        QCOMPARE(buttons[0]->geometry(), QRect(32, 350 + (50 - 10 - 20) / 2, 20, 20));
        QCOMPARE(buttons[2]->x(), thirdX);
        QCOMPARE(buttons[2]->y(), buttons[0]->y());
        // Compute's result has one entry per placed window: 2 when the middle button is skipped,
        // otherwise 3.
        QCOMPARE(int(layout->Compute(owner.rect()).size()), (hidden && disabled) ? 2 : 3);
    }

    void shouldPlaceARowFromTheRightInATopBand() {
        // The list page's group-by label: right-aligned in a 28-pixel band.
        QWidget owner;
        owner.resize(600, 400);
        QWidget* label = Child(&owner, 120, 16);
        QWidget* other = Child(&owner, 40, 16);
        auto* layout = new CWxStackLayout(CWxStackLayout::Direction::Horizontal, &owner);
        layout->SetBand(CWxStackLayout::Band::Top, 28);
        // FromRight stacks leftward. label is flush with the right edge at 480. other comes after
        // label's left margin of 22 and its own right margin of 5, at 600 - 120 - 22 - 5 - 40 =
        // 413.
        layout->AddWindow(label, 22, 0, 0, 0, CWxStackLayout::FromRight, true);
        layout->AddWindow(other, 0, 0, 5, 0, CWxStackLayout::FromRight);
        layout->Run();
        // label keeps its height and is centred in the 28-pixel band: (28 - 16) / 2 = 6.
        QCOMPARE(label->geometry(), QRect(600 - 120, 6, 120, 16));
        // Spanning across: the full band height.
        QCOMPARE(other->geometry(), QRect(600 - 120 - 22 - 5 - 40, 0, 40, 28));
    }

    void shouldLetTheLastItemOfARowFillWithoutItsMargins() {
        // The main window: panels side by side under the title bar.
        QWidget owner;
        owner.resize(960, 600);
        QWidget* left = Child(&owner, 178, 10);
        QWidget* separator = Child(&owner, 1, 10);
        QWidget* page = Child(&owner, 10, 10);
        auto* layout = new CWxStackLayout(CWxStackLayout::Direction::Horizontal, &owner);
        layout->SetMargins(1, 28, 1, 30);
        layout->SetLastFills(true);
        layout->AddWindow(left, 0, 0, 0, 0, CWxStackLayout::FromLeft);
        layout->AddWindow(separator, 0, 0, 0, 0, CWxStackLayout::FromLeft);
        // The last window fills and its margins of 7 are ignored. page runs from x 180 to the
        // right margin at 959, and every height is 600 - 28 - 30 = 542.
        layout->AddWindow(page, 7, 7, 7, 7, CWxStackLayout::FromLeft);
        layout->Run();
        QCOMPARE(left->geometry(), QRect(1, 28, 178, 542));
        QCOMPARE(separator->geometry(), QRect(179, 28, 1, 542));
        QCOMPARE(page->geometry(), QRect(180, 28, 960 - 1 - 180, 542));
    }

    void shouldWorkAsTheOwnersOwnLayout() {
        QWidget owner;
        // No owner is passed here. setLayout adopts the layout, and Qt lays it out on show, so
        // QTRY_COMPARE waits for that first pass.
        auto* layout = new CWxStackLayout(CWxStackLayout::Direction::Vertical);
        QWidget* a = Child(&owner, 30, 20);
        QWidget* b = Child(&owner, 30, 20);
        layout->AddWindow(a, 0, 2, 0, 2, CWxStackLayout::FromTop);
        layout->AddWindow(b, 0, 0, 0, 3, CWxStackLayout::FromBottom);
        owner.setLayout(layout);
        owner.resize(100, 100);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        QTRY_COMPARE(a->geometry(), QRect(0, 2, 100, 20));
        QCOMPARE(b->geometry(), QRect(0, 100 - 3 - 20, 100, 20));
        // count reports the two added windows as layout items.
        QCOMPARE(layout->count(), 2);
    }
};

QTEST_MAIN(StackLayoutTest)
#include "stack_layout_test.moc"
