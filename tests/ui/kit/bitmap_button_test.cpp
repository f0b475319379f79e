/*
 * Qt Test cases for the bitmap button, its menu-button subclass, and the drop forwarding shared by
 * the button, list box and rich edit. Each case builds a control and drives it with synthetic
 * enter, leave, mouse, key or drag events from the helpers in the anonymous namespace. It then
 * checks the face frame, text or badge colour, the rendered pixels, or the calls that a parent
 * DropPanel receives. The drop cases call RegisterDropTarget before DragAndDrop and parent the
 * control to a DropPanel. The last case shows that a plain parent leaves the drop refused.
 */
#include <QAccessible>
#include <QEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "kit_test_support.h"
#include "uikit/menu_button.h"
#include "uikit/task_drag.h"
#include "uikit/wx_bitmap_button.h"
#include "uikit/wx_colors.h"
#include "uikit/wx_list_box.h"
#include "uikit/wx_rich_edit.h"

namespace {

// Sends an enter event at local point (2, 2), with the global point mapped from the widget, so the
// control's hover tracking sees the pointer inside without a real mouse move.
void Enter(QWidget* widget) {
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(widget->mapToGlobal(QPoint(2, 2))));
    QApplication::sendEvent(widget, &enter);
}

// A bare Leave event, with no position, is enough to clear the button's hover state.
void Leave(QWidget* widget) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
}

// A panel that takes the drops its controls forward.
class DropPanel : public QWidget, public CWxDropHandler {
public:
    // Records the forwarded target id, the task key read from the mime data and the drop point,
    // then answers with m_bTake; that answer decides whether the drag reports the drop as taken.
    bool OnWxDropForwarded(const CWxDropInfo& info, int nTarget) override {
        m_targets.push_back(nTarget);
        m_key = WxReadTaskKey(info.pData);
        m_point = info.pt;
        return m_bTake;
    }
    // One entry per forwarded drop, so a test checks both the id or row passed and that only one
    // call was made.
    std::vector<int> m_targets;
    // Stays empty until a drop is forwarded; after that it holds whatever WxReadTaskKey read from
    // the data.
    std::optional<WxTaskKey> m_key;
    QPoint m_point;
    // Takes drops by default; the "refused" row sets it false.
    bool m_bTake = true;
};

// Sends a whole drag (enter, move, drop) to a window; true when the drop
// was accepted.
bool DragAndDrop(QWidget* target, const QPoint& at, const QMimeData* data) {
    // Both copy and move are offered. If the target ignores the enter event, the sequence stops
    // here and returns false before any move or drop is sent.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // Taking the drop needs both acceptance and the copy action; a drop accepted as a move counts
    // as not taken.
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

}  // namespace

class BitmapButtonTest : public QObject {
    Q_OBJECT

private slots:
    // A fixed index of -1 means none. A selectable button shows 0 plain, 2 hovered and 1 marked,
    // and marked wins over hover. A plain button shows 1 when either hovered or marked. A fixed
    // index of 2 overrides the hover frame of 1.
    void shouldPickTheFaceFrameByState_data() {
        QTest::addColumn<bool>("selectable");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<int>("fixed");
        QTest::addColumn<int>("frame");
        QTest::newRow("selectable, plain") << true << false << false << -1 << 0;
        QTest::newRow("selectable, hovered") << true << false << true << -1 << 2;
        QTest::newRow("selectable, marked") << true << true << false << -1 << 1;
        QTest::newRow("selectable, marked and hovered") << true << true << true << -1 << 1;
        QTest::newRow("plain button") << false << false << false << -1 << 0;
        QTest::newRow("plain button, hovered") << false << false << true << -1 << 1;
        QTest::newRow("plain button, marked") << false << true << false << -1 << 1;
        QTest::newRow("fixed index wins over hover") << false << false << true << 2 << 2;
    }

    void shouldPickTheFaceFrameByState() {
        QFETCH(bool, selectable);
        QFETCH(bool, marked);
        QFETCH(bool, hovered);
        QFETCH(int, fixed);
        QFETCH(int, frame);
        CWxBitmapButton button;
        button.SetFace(QStringLiteral("box-button-today"), 180, 22);
        button.SetSelectable(selectable);
        button.SetMarked(marked);
        button.SetFrameIndex(fixed);
        // Hover comes only from the synthetic enter event; IsHovered is compared first so a missed
        // enter is told apart from a wrong frame choice.
        if (hovered) Enter(&button);
        QCOMPARE(button.IsHovered(), hovered);
        QCOMPARE(button.FaceFrame(), frame);
    }

    // For frames 0, 1 and 2, the render is compared pixel by pixel with a reference that the face
    // itself draws over the button background colour.
    void shouldDrawTheFaceFrameOfItsState() {
        // The face drawn is the strip's frame for the state.
        CWxBitmapButton button;
        button.SetFace(QStringLiteral("box-button-inbox"), 180, 22);
        // SizeToFace makes the button the 180 by 22 frame size, so the reference image and the
        // render have the same size.
        button.SizeToFace();
        button.SetSelectable(true);
        // Text is turned off so only the face frame contributes pixels.
        button.SetDrawText(false);
        QCOMPARE(button.size(), QSize(180, 22));
        for (int frame : {0, 1, 2}) {
            button.SetMarked(frame == 1);
            // Frame 2 is reached by hover with the mark cleared in this pass; the hover is never
            // cleared, but this is the last pass.
            if (frame == 2) Enter(&button);
            QImage expected(button.size(), QImage::Format_ARGB32);
            expected.fill(WxColor::ButtonBackground());
            QPainter p(&expected);
            button.Face().DrawFrame(p, QPoint(0, 0), frame);
            p.end();
            QCOMPARE(Render(&button), expected);
        }
    }

    // Hover can come from the pointer or from a drag. With an empty drop info, OnWxDragOver
    // answers CopyAction and shows the hovered frame 2, and OnWxDragLeave returns the face to
    // frame 0.
    void shouldForgetHoverWhenThePointerOrTheDragLeaves() {
        CWxBitmapButton button;
        button.SetSelectable(true);
        Enter(&button);
        QVERIFY(button.IsHovered());
        Leave(&button);
        QVERIFY(!button.IsHovered());

        CWxDropInfo info;
        QCOMPARE(button.OnWxDragOver(info), Qt::CopyAction);
        QCOMPARE(button.FaceFrame(), 2);
        button.OnWxDragLeave();
        QCOMPARE(button.FaceFrame(), 0);
    }

    // Highlight is expected for a marked selectable button and for a hovered plain button; a
    // hovered selectable button keeps the normal colour.
    void shouldColourTextByState_data() {
        QTest::addColumn<bool>("selectable");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("highlight");
        QTest::newRow("selectable plain") << true << false << false << false;
        QTest::newRow("selectable hovered") << true << false << true << false;
        QTest::newRow("selectable marked") << true << true << false << true;
        QTest::newRow("plain hovered") << false << false << true << true;
    }

    void shouldColourTextByState() {
        QFETCH(bool, selectable);
        QFETCH(bool, marked);
        QFETCH(bool, hovered);
        QFETCH(bool, highlight);
        CWxBitmapButton button;
        // The first colour is the normal text colour and the second the highlight, as the
        // expectation below chooses between them.
        button.SetTextColors(Qt::black, QColor(248, 248, 248));
        button.SetSelectable(selectable);
        button.SetMarked(marked);
        if (hovered) Enter(&button);
        QCOMPARE(button.CurrentTextColor(), highlight ? QColor(248, 248, 248) : QColor(Qt::black));
    }

    // Blue for a marked selectable button and for a plain button that is hovered or marked; white
    // for an unmarked selectable button, hovered or not.
    void shouldDrawTheBadgeInItsStateColour_data() {
        QTest::addColumn<bool>("selectable");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<QColor>("color");
        const QColor blue(55, 135, 207);
        const QColor white(Qt::white);
        QTest::newRow("marked selectable") << true << true << false << blue;
        QTest::newRow("unmarked selectable") << true << false << false << white;
        QTest::newRow("hovered selectable") << true << false << true << white;
        QTest::newRow("hovered plain") << false << false << true << blue;
        QTest::newRow("marked plain") << false << true << false << blue;
    }

    void shouldDrawTheBadgeInItsStateColour() {
        QFETCH(bool, selectable);
        QFETCH(bool, marked);
        QFETCH(bool, hovered);
        QFETCH(QColor, color);
        CWxBitmapButton button;
        // The width of 183 feeds the badge box expected below: 183 - 12 - 24 = 147, so the box
        // spans x 147 to 170 over the full 30 rows.
        button.resize(183, 30);
        button.SetBackgroundColor(QColor(100, 100, 100));
        button.SetTextFont(22, true);
        button.SetBadgeText(QStringLiteral("88"));
        button.SetSelectable(selectable);
        button.SetMarked(marked);
        if (hovered) Enter(&button);

        QCOMPARE(button.BadgeColor(), color);
        // The badge box: 24 wide, its right edge 12 left of the inset edge.
        QCOMPARE(button.BadgeRect(), QRect(183 - 12 - 24, 0, 24, 30));
        const QImage image = Render(&button);
        // The badge must not use the other of the two state colours anywhere.
        const QColor other = color == QColor(Qt::white) ? QColor(55, 135, 207) : Qt::white;
        // The badge box needs more than 10 pixels of its colour and none of the other. The left
        // 140 columns, all left of x 147, must hold none of the badge colour.
        QVERIFY(CountColor(image, button.BadgeRect(), color) > 10);
        QCOMPARE(CountColor(image, button.BadgeRect(), other), 0);
        QCOMPARE(CountColor(image, QRect(0, 0, 140, 30), color), 0);
    }

    // A two-frame strip of 16 by 17 pixels. Seeing frame 1 and then frame 0 shows the timer both
    // advances and wraps; the 5000 timeouts only bound the wait.
    void shouldAnimateThroughItsFramesAndStop() {
        CWxBitmapButton button;
        button.SetFace(QStringLiteral("sync"), 16, 17);
        button.SetAnimation(QStringLiteral("sync"), 16, 17, 20);
        button.StartAnimation();
        QVERIFY(button.IsAnimating());
        // Two frames: it reaches frame 1 and wraps back to 0.
        QTRY_COMPARE_WITH_TIMEOUT(button.AnimationFrame(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(button.AnimationFrame(), 0, 5000);
        button.StopAnimation();
        QVERIFY(!button.IsAnimating());
    }

    // A press shows kPressedFrame. The release emits aboutToPopup once even with no menu attached
    // and resets the fixed frame index to -1, so FaceFrame falls back to the state rules.
    void shouldShowThePressedFrameOfAMenuButton() {
        CMenuButton button;
        button.SetFace(QStringLiteral("more-button"), 9, 12);
        button.SizeToFace();
        QSignalSpy popup(&button, &CMenuButton::aboutToPopup);
        QTest::mousePress(&button, Qt::LeftButton);
        QCOMPARE(button.FaceFrame(), CMenuButton::kPressedFrame);
        // Without a menu nothing pops up; the face goes back to its state.
        QTest::mouseRelease(&button, Qt::LeftButton);
        QCOMPARE(popup.count(), 1);
        QCOMPARE(button.FrameIndex(), -1);
    }

    // Each way of opening emits aboutToPopup once. The mouse emits it at once on release, and
    // qWait checks that no second signal follows. Space and the accessible press emit it later
    // from the event loop, so the count right after doAction is still 2 and only QTRY sees 3.
    void shouldPopUpAMenuButtonOnceWhateverOpensIt() {
        CMenuButton button;
        button.SetFace(QStringLiteral("more-button"), 9, 12);
        button.SizeToFace();
        QSignalSpy popup(&button, &CMenuButton::aboutToPopup);
        // The mouse: once, at the release.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(popup.count(), 1);
        QTest::qWait(10);
        QCOMPARE(popup.count(), 1);
        // Space, and a screen reader's press: after the click has returned.
        button.setFocus();
        QTest::keyClick(&button, Qt::Key_Space);
        QTRY_COMPARE(popup.count(), 2);
        // The button must expose an accessible action interface; its press action is what a screen
        // reader triggers.
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&button);
        QVERIFY(face && face->actionInterface());
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(popup.count(), 2);
        QTRY_COMPARE(popup.count(), 3);
    }

    void shouldForwardADropWithTheControlId_data() {
        QTest::addColumn<bool>("take");
        QTest::newRow("taken") << true;
        QTest::newRow("refused") << false;
    }

    // The button forwards the drop to its DropPanel parent with its control id 1005, the task key
    // decoded from the mime data and the drop point in button coordinates. The panel's answer
    // becomes the drag result.
    void shouldForwardADropWithTheControlId() {
        QFETCH(bool, take);
        DropPanel panel;
        panel.m_bTake = take;
        // Parented to the panel, so the panel deletes it and is the handler the drop is forwarded
        // to.
        auto* button = new CWxBitmapButton(&panel);
        button->resize(183, 22);
        button->SetSelectable(true);
        button->SetControlId(1005);
        button->RegisterDropTarget();
        // The unique_ptr frees the mime data after the synthetic drag; the events are given only a
        // raw pointer.
        std::unique_ptr<QMimeData> data(
            WxMakeTaskMimeData({"5f1a0c3e9b7d4e21a6c8f0b2", "20240512"}));

        // The result equals take in both rows, and the panel is called once either way, so a
        // refusal comes from the handler's answer and not from the button.
        QCOMPARE(DragAndDrop(button, QPoint(30, 11), data.get()), take);
        QCOMPARE(panel.m_targets, std::vector<int>{1005});
        QVERIFY(panel.m_key.has_value());
        QCOMPARE(panel.m_key->sId, std::string("5f1a0c3e9b7d4e21a6c8f0b2"));
        QCOMPARE(panel.m_key->sRepeatNo, std::string("20240512"));
        QCOMPARE(panel.m_point, QPoint(30, 11));
        // The hover stays after a drop until the pointer leaves.
        QVERIFY(button->IsHovered());
    }

    // With items 22 high, y 5 falls in row 0 and y 2*22+10 = 54 falls in row 2 (44 to 65). y
    // 4*22+30 = 118 lies below the four items, which end at 88, so the target is -1.
    void shouldForwardADropOverAListItemWithItsIndex_data() {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("target");
        QTest::newRow("first item") << 5 << 0;
        QTest::newRow("third item") << 2 * 22 + 10 << 2;
        QTest::newRow("beside the items") << 4 * 22 + 30 << -1;
    }

    // A drop over a list item forwards the row index as the target; a drop beside the items is
    // refused and nothing is forwarded.
    void shouldForwardADropOverAListItemWithItsIndex() {
        QFETCH(int, y);
        QFETCH(int, target);
        DropPanel panel;
        panel.resize(200, 300);
        auto* list = new CWxListBox(&panel);
        list->setGeometry(0, 0, 178, 200);
        list->SetItemHeight(22);
        for (const char* text : {"Next", "Scheduled", "Someday", "Waiting for"})
            list->AddItem(QStringLiteral("box-next"), QString::fromLatin1(text));
        list->RegisterDropTarget();
        // The panel is shown and exposed before the drag, so the drag hits a shown list.
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        std::unique_ptr<QMimeData> data(WxMakeTaskMimeData({"a1", ""}));

        // Item views receive drag events on their viewport, so the drag is sent there and not to
        // the list widget.
        const bool taken = DragAndDrop(list->viewport(), QPoint(40, y), data.get());
        QCOMPARE(taken, target >= 0);
        // After the drop, HoverRow still names the row under it, or -1 beside the items.
        QCOMPARE(list->HoverRow(), target);
        if (target >= 0)
            QCOMPARE(panel.m_targets, std::vector<int>{target});
        else
            QVERIFY(panel.m_targets.empty());

        // Qt delivers drag leaves only from a running drag; the target
        // passes them on as this call.
        list->OnWxDragLeave();
        // The leave clears the hover row in every row of the table.
        QCOMPARE(list->HoverRow(), -1);
    }

    // The rich edit forwards its control id 1037 the same way as the button; its drag also goes to
    // the viewport.
    void shouldForwardADropOnARichEditWithItsId() {
        DropPanel panel;
        auto* edit = new CWxRichEdit(&panel);
        edit->resize(200, 43);
        edit->SetControlId(1037);
        edit->RegisterDropTarget();
        std::unique_ptr<QMimeData> data(WxMakeTaskMimeData({"a1", ""}));
        QVERIFY(DragAndDrop(edit->viewport(), QPoint(10, 10), data.get()));
        QCOMPARE(panel.m_targets, std::vector<int>{1037});
    }

    // The parent is a plain QWidget and not a drop handler, so the drop has no taker and
    // DragAndDrop reports false.
    void shouldRefuseADropWithoutAnyTaker() {
        QWidget plain;
        auto* button = new CWxBitmapButton(&plain);
        button->RegisterDropTarget();
        std::unique_ptr<QMimeData> data(WxMakeTaskMimeData({"a1", ""}));
        QVERIFY(!DragAndDrop(button, QPoint(3, 3), data.get()));
    }
};

// QTEST_MAIN builds the application and runs each slot; the moc include compiles the Q_OBJECT
// class declared in this .cpp.
QTEST_MAIN(BitmapButtonTest)
#include "bitmap_button_test.moc"
