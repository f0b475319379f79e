/*
 * Drives the drop-down list and the date button pop-ups through mouse, key and accessibility
 * input. DropDownFixture shows a window and attaches a list either to a label in group-by mode or
 * to an edit with a placeholder. A ManualMsClock replaces wall time in each toggle guard, so the
 * 200 ms rule is tested by advancing the clock. Each test must leave g_bPopupActive at zero, as
 * cleanup checks, so tests that leave a pop-up open hide it before they end. Other tests cover a
 * plain list, hover tracking, the list model and the calendar button.
 */
#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QSignalSpy>
#include <QTest>

#include "kit_test_support.h"
#include "uikit/date_button.h"
#include "uikit/popup_state.h"
#include "uikit/wx_edit.h"
#include "uikit/wx_list_box.h"
#include "uikit/wx_list_model.h"
#include "uikit/wx_static.h"
#include "uikit/wx_wnd.h"

namespace {

// These are the colours the edit must show: grey while the placeholder stands, and a darker grey
// once an item is chosen.
const QColor kGrey(153, 153, 153);
const QColor kChosen(80, 80, 80);

// A window with a drop-down owner (a label or an edit) and its list.
struct DropDownFixture {
    QWidget window;
    CWxStatic* pLabel = nullptr;
    CWxEdit* pEdit = nullptr;
    CWxListBox* pList = nullptr;
    // Handed to the list's toggle guard, so the gap between two clicks is set with Advance instead
    // of real time.
    ManualMsClock clock;

    // true builds the context edit with five items and a placeholder. false builds the group-by
    // label with six items.
    explicit DropDownFixture(bool edit) {
        window.resize(400, 300);
        pList = CWxListBox::CreateDropDown(&window);
        pList->SetItemHeight(22);
        // The list is four rows of 22 pixels high, which is fewer than the six group-by items. The
        // placement test depends on this.
        pList->resize(180, 4 * 22);
        pList->ToggleGuard().SetClock(&clock);
        if (edit) {
            pEdit = new CWxEdit(&window);
            pEdit->setGeometry(30, 40, 160, 24);
            pEdit->SetPlaceholder(QStringLiteral("Context..."));
            pList->SetPlaceholder(QStringLiteral("Context..."));
            for (const char* text : {"No Context", "@home", "@office", "@phone", "@car"})
                pList->AddItem(QString(), QString::fromLatin1(text));
            pEdit->AttachDropDown(pList);
        } else {
            pLabel = new CWxStatic(&window);
            pLabel->setGeometry(250, 6, 120, 16);
            pLabel->SetPrefix(QStringLiteral("Group by:"));
            pList->SetMode(CWxListBox::kModeGroupBy);
            for (const char* text :
                 {"Default", "Context", "Project", "Start Time", "Deadline", "Priority"})
                pList->AddItem(QString(), QString::fromLatin1(text));
            pLabel->AttachDropDown(pList);
        }
        window.show();
        // qFatal stops the run here, so no test goes on against a window that was never exposed.
        if (!QTest::qWaitForWindowExposed(&window)) qFatal("window not exposed");
    }

    // Returns whichever owner the constructor made; the other pointer stays null.
    QWidget* Owner() const { return pEdit ? static_cast<QWidget*>(pEdit) : pLabel; }
    // Clicks 5 pixels in from the owner's top left corner, which is inside both owner sizes.
    void ClickOwner() { QTest::mouseClick(Owner(), Qt::LeftButton, {}, QPoint(5, 5)); }
};

}  // namespace

class PopupTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test, so a pop-up left open or a count gone wrong fails the test that caused
    // it.
    void cleanup() { QCOMPARE(g_bPopupActive, 0); }

    // A second click less than 200 ms after the first is ignored and the pop-up stays open. At
    // exactly 200 ms or later it closes. The 199 and 200 rows pin the boundary.
    void shouldIgnoreAToggleWithin200Ms_data() {
        QTest::addColumn<int>("gap");
        QTest::addColumn<bool>("openAfterSecondClick");
        QTest::newRow("50 ms") << 50 << true;
        QTest::newRow("199 ms") << 199 << true;
        QTest::newRow("200 ms") << 200 << false;
        QTest::newRow("600 ms") << 600 << false;
    }

    void shouldIgnoreAToggleWithin200Ms() {
        QFETCH(int, gap);
        QFETCH(bool, openAfterSecondClick);
        DropDownFixture f(false);
        QSignalSpy shown(f.pList, &CWxListBox::popupShown);

        f.ClickOwner();
        QVERIFY(f.pList->IsPopupShown());
        QCOMPARE(g_bPopupActive, 1);
        f.clock.Advance(gap);
        f.ClickOwner();

        QCOMPARE(f.pList->IsPopupShown(), openAfterSecondClick);
        // Shown is emitted once in every row: an ignored click neither reopens the pop-up nor
        // emits again.
        QCOMPARE(shown.count(), 1);
        QCOMPARE(g_bPopupActive, openAfterSecondClick ? 1 : 0);
        f.pList->HidePopup();
    }

    void shouldHandAPressOnTheOwnerToTheToggleRule() {
        // A press lands on the open pop-up window (it has the mouse); over
        // the owner it counts as a click on the owner.
        DropDownFixture f(false);
        f.ClickOwner();
        CWxWnd* popup = f.pList->Popup();
        // The label's point (10, 8) mapped into the pop-up's coordinates. The press is delivered
        // to the pop-up but lies over the owner.
        const QPoint overOwner = popup->mapFromGlobal(f.pLabel->mapToGlobal(QPoint(10, 8)));
        // 100 ms after opening is inside the guard, so this press is ignored and the pop-up stays
        // open.
        f.clock.Advance(100);
        QTest::mousePress(popup, Qt::LeftButton, {}, overOwner);
        QVERIFY(f.pList->IsPopupShown());
        // Now 400 ms have passed since opening, so this press closes the pop-up.
        f.clock.Advance(300);
        QTest::mousePress(popup, Qt::LeftButton, {}, overOwner);
        QVERIFY(!f.pList->IsPopupShown());
        // And the hide counts as a toggle: a click right after it is ignored.
        f.clock.Advance(50);
        f.ClickOwner();
        QVERIFY(!f.pList->IsPopupShown());
    }

    void shouldCloseOnAPressElsewhere() {
        DropDownFixture f(false);
        f.ClickOwner();
        CWxWnd* popup = f.pList->Popup();
        // Window point (20, 250) lies outside both the label and the pop-up, which open at the
        // window's right.
        const QPoint elsewhere = popup->mapFromGlobal(f.window.mapToGlobal(QPoint(20, 250)));
        QTest::mousePress(popup, Qt::LeftButton, {}, elsewhere);
        QVERIFY(!f.pList->IsPopupShown());
        QCOMPARE(g_bPopupActive, 0);
    }

    void shouldPlaceThePopupBelowTheOwner_data() {
        QTest::addColumn<bool>("groupBy");
        QTest::addColumn<int>("height");
        // Height is rows times 22 plus 3. Group-by grows to all six items: 6 * 22 + 3 = 135. The
        // context list keeps its four rows: 4 * 22 + 3 = 91.
        QTest::newRow("group-by: as high as its items") << true << 6 * 22 + 3;
        QTest::newRow("other lists: as high as the list") << false << 4 * 22 + 3;
    }

    void shouldPlaceThePopupBelowTheOwner() {
        QFETCH(bool, groupBy);
        QFETCH(int, height);
        DropDownFixture f(!groupBy);
        f.ClickOwner();
        const QPoint owner = f.Owner()->mapToGlobal(QPoint(0, 0));
        // The pop-up's left edge lines up with the owner's, its top is one pixel below the owner,
        // and its width is the list's 180 plus 2.
        const QRect expected(owner.x(), owner.y() + f.Owner()->height() + 1, 180 + 2, height);
        QCOMPARE(f.pList->Popup()->geometry(), expected);
        // The list sits one pixel in from the pop-up's top left corner, within the 2 extra pixels
        // of width.
        QCOMPARE(f.pList->geometry().topLeft(), QPoint(1, 1));
        f.pList->HidePopup();
    }

    void shouldPutThePlaceholderBackInGrey() {
        DropDownFixture f(true);
        f.ClickOwner();
        // Choose(2) picks "@office", writes it into the edit in the chosen colour and closes the
        // pop-up.
        f.pList->Choose(2);
        QCOMPARE(f.pEdit->text(), QStringLiteral("@office"));
        QCOMPARE(f.pEdit->DisplayedTextColor(), kChosen);
        QCOMPARE(f.pEdit->palette().color(QPalette::Text), kChosen);
        QVERIFY(!f.pList->IsPopupShown());

        // Moving well past the 200 ms guard lets the next click open the pop-up again.
        f.clock.Advance(1000);
        f.ClickOwner();
        // Row 0, "No Context", brings the placeholder back instead of writing the item's text.
        f.pList->Choose(0);
        QCOMPARE(f.pEdit->text(), QStringLiteral("Context..."));
        QVERIFY(f.pEdit->IsShowingPlaceholder());
        QCOMPARE(f.pEdit->DisplayedTextColor(), kGrey);
        // The reported colour and the palette's text colour must agree, so painting matches what
        // DisplayedTextColor says.
        QCOMPARE(f.pEdit->palette().color(QPalette::Text), kGrey);
        // The first key typed replaces the placeholder.
        QTest::keyClicks(f.pEdit, QStringLiteral("@x"));
        QCOMPARE(f.pEdit->text(), QStringLiteral("@x"));
    }

    void shouldChooseByKeyboardAndByClick() {
        DropDownFixture f(true);
        QSignalSpy chosen(f.pList, &CWxListBox::itemChosen);
        f.ClickOwner();
        // Starting on row 0, Down, Down and Up end on row 1, "@home". Return chooses it, and
        // itemChosen carries 1.
        f.pList->SetCurSel(0);
        QTest::keyClick(f.pList, Qt::Key_Down);
        QTest::keyClick(f.pList, Qt::Key_Down);
        QTest::keyClick(f.pList, Qt::Key_Up);
        QTest::keyClick(f.pList, Qt::Key_Return);
        QCOMPARE(f.pEdit->text(), QStringLiteral("@home"));
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.takeFirst().at(0).toInt(), 1);
        QVERIFY(!f.pList->IsPopupShown());

        f.clock.Advance(1000);
        f.ClickOwner();
        // Clicking the centre of row 3's rectangle chooses "@phone" by mouse and closes the
        // pop-up.
        const QRect item = f.pList->visualRect(f.pList->Model()->index(3, 0));
        QTest::mouseClick(f.pList->viewport(), Qt::LeftButton, {}, item.center());
        QCOMPARE(f.pEdit->text(), QStringLiteral("@phone"));
        QVERIFY(!f.pList->IsPopupShown());
    }

    void shouldWriteTheOwnerOnSelectionInGroupByMode() {
        DropDownFixture f(false);
        QSignalSpy chosen(f.pList, &CWxListBox::itemChosen);
        // In group-by mode, setting the selection from code already writes the label but does not
        // emit itemChosen. Only Choose emits it.
        f.pList->SetCurSel(4);
        QCOMPARE(f.pLabel->Text(), QStringLiteral("Deadline"));
        QCOMPARE(f.pList->CurSel(), 4);
        QCOMPARE(chosen.count(), 0);

        f.ClickOwner();
        f.pList->Choose(5);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(f.pLabel->Text(), QStringLiteral("Priority"));
        QCOMPARE(f.pList->CurSel(), 5);
    }

    // A list with no pop-up. curSelChanged fires only for changes made by the user, never for
    // SetCurSel, as the calls before and after the user input show.
    void shouldReportUserSelectionOfAPlainList() {
        QWidget window;
        auto* list = new CWxListBox(&window);
        list->setGeometry(0, 0, 178, 100);
        for (const char* text : {"Next", "Scheduled", "Someday", "Waiting for"})
            list->AddItem(QStringLiteral("box-next"), QString::fromLatin1(text));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy changed(list, &CWxListBox::curSelChanged);

        list->SetCurSel(1);
        QCOMPARE(changed.count(), 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->Model()->index(2, 0)).center());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.takeFirst().at(0).toInt(), 2);
        // Down from row 2 moves to row 3, the last row, with exactly one signal.
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.takeFirst().at(0).toInt(), 3);
        // -1 clears the selection without a signal.
        list->SetCurSel(-1);
        QCOMPARE(list->CurSel(), -1);
        QCOMPARE(changed.count(), 0);

        // A screen reader selects through the accessible cell's action.
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
        QVERIFY(table);
        QAccessibleInterface* cell = nullptr;
        // Finds the "Someday" cell by its accessible name instead of assuming a child index.
        for (int i = 0; i < table->childCount() && !cell; ++i)
            if (table->child(i)->text(QAccessible::Name) == QStringLiteral("Someday")) cell = table->child(i);
        QVERIFY(cell);
        QAccessibleActionInterface* action = cell->actionInterface();
        QVERIFY(action);
        // Uses the toggle action when the cell offers one, otherwise the first action it names.
        // Either way, row 2 must be selected with exactly one signal.
        action->doAction(action->actionNames().contains(QAccessibleActionInterface::toggleAction())
                             ? QAccessibleActionInterface::toggleAction()
                             : action->actionNames().value(0));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.takeFirst().at(0).toInt(), 2);
    }

    void shouldTrackTheItemUnderThePointer() {
        QWidget window;
        auto* list = new CWxListBox(&window);
        list->setGeometry(0, 0, 178, 100);
        for (const char* text : {"Next", "Scheduled", "Someday"})
            list->AddItem(QString(), QString::fromLatin1(text));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QPoint at = list->visualRect(list->Model()->index(1, 0)).center();
        // A move with no buttons pressed, sent straight to the viewport at the centre of row 1.
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(list->viewport()->mapToGlobal(at)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
        QCOMPARE(list->HoverRow(), 1);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(list->viewport(), &leave);
        // Leaving the viewport resets the hover row to -1.
        QCOMPARE(list->HoverRow(), -1);
    }

    void shouldKeepAConsistentModel() {
        CWxListModel model;
        // QAbstractItemModelTester checks the model's invariants and signals on every change and
        // reports any breach as a QtTest failure.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.AddItem(QStringLiteral("box-next"), QStringLiteral("Next"));
        model.AddItem(QString(), QStringLiteral("Someday"));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("Next"));
        QCOMPARE(model.data(model.index(0, 0), CWxListModel::PictureRole).toString(),
                 QStringLiteral("box-next"));
        // Clearing and then adding again checks that the model stays usable after it has been
        // emptied.
        model.Clear();
        QCOMPARE(model.rowCount(), 0);
        model.AddItem(QString(), QStringLiteral("Again"));
        QCOMPARE(model.rowCount(), 1);
    }

    // Two clicks 120 ms apart open the calendar only once, because the second click falls inside
    // the button's toggle guard.
    void shouldOpenTheCalendarOnceForTwoQuickClicks() {
        QWidget window;
        auto* button = new CDateButton(&window);
        button->setGeometry(20, 20, 100, 22);
        button->SetPlaceholder(QStringLiteral("Deadline"));
        ManualMsClock clock;
        button->ToggleGuard().SetClock(&clock);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(button->text(), QStringLiteral("Deadline"));
        QSignalSpy shown(button, &CDateButton::calendarShown);

        QTest::mouseClick(button, Qt::LeftButton);
        clock.Advance(120);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(button->IsCalendarShown());
        QCOMPARE(shown.count(), 1);
        QCOMPARE(g_bPopupActive, 1);
        // Opening on today when the button has no date.
        QCOMPARE(button->Calendar()->selectedDate(), QDate::currentDate());

        QSignalSpy picked(button, &CDateButton::datePicked);
        // The calendar's clicked signal is emitted directly. The button takes the date, shows it
        // as yyyy/MM/dd, emits datePicked once and closes the calendar.
        emit button->Calendar()->clicked(QDate(2024, 5, 12));
        QCOMPARE(picked.count(), 1);
        QVERIFY(!button->IsCalendarShown());
        QCOMPARE(button->text(), QStringLiteral("2024/05/12"));
        QCOMPARE(button->Date(), QDate(2024, 5, 12));

        clock.Advance(1000);
        QTest::mouseClick(button, Qt::LeftButton);
        // Reopened later, the calendar starts on the button's date instead of today.
        QCOMPARE(button->Calendar()->selectedDate(), QDate(2024, 5, 12));
        button->HideCalendar();
        // An invalid QDate clears the date and brings the placeholder back.
        button->SetDate(QDate());
        QCOMPARE(button->text(), QStringLiteral("Deadline"));
    }
};

QTEST_MAIN(PopupTest)
#include "popup_test.moc"
