/*
 * Checks CWxTitleBar on its own and inside CWxDialog. It covers button rectangles laid out from
 * the right edge, caption hit tests, and how presses, releases, double clicks and hovers on the
 * bar reach the dialog. Fixture makes a shown dialog with the chosen title buttons and a child
 * control below the bar; its Center gives a button's middle in dialog coordinates. A close is
 * decided on release: whether the dialog is rejected or only hidden depends on SetEndOnClose and
 * on where the press began.
 */
#include <QSignalSpy>
#include <QTest>

#include "uikit/wx_dialog.h"

class TitleBarTest : public QObject {
    Q_OBJECT

private:
    // A kit dialog with a control below its bar.
    struct Fixture {
        CWxDialog dialog;
        QWidget* pChild;
        // flags pick the title buttons. endOnClose decides whether Close ends the dialog with a
        // rejection or only hides it.
        explicit Fixture(unsigned flags, bool endOnClose) {
            dialog.resize(400, 200);
            dialog.SetTitleButtons(flags);
            dialog.SetEndOnClose(endOnClose);
            pChild = new QWidget(&dialog);
            pChild->setGeometry(20, 60, 120, 40);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        }
        QPoint Center(CWxTitleBar::Button button) const {
            return dialog.TitleBar().ButtonRect(button).center();
        }
    };

private slots:
    void shouldPlaceButtonsFromTheRightEdge_data() {
        // Each button sits flush against the left of the one before it, with a top of 1. Close is
        // 38 wide from 357, maximise and minimise are 29 each, and settings is 30. A button that
        // is absent gives an empty QRect.
        QTest::addColumn<unsigned>("flags");
        QTest::addColumn<QRect>("close");
        QTest::addColumn<QRect>("maximize");
        QTest::addColumn<QRect>("minimize");
        QTest::addColumn<QRect>("settings");
        // Client width 400: the right edge minus 5 is 395.
        QTest::newRow("all buttons")
            << unsigned(CWxTitleBar::FlagAll) << QRect(357, 1, 38, 21) << QRect(328, 1, 29, 21)
            << QRect(299, 1, 29, 21) << QRect(269, 1, 30, 21);
        // With close alone, the close picture is 17 high instead of 21.
        QTest::newRow("close only, the short close picture")
            << unsigned(CWxTitleBar::FlagClose) << QRect(357, 1, 38, 17) << QRect() << QRect()
            << QRect();
        // Without maximise, minimise takes the slot at 328 next to close.
        QTest::newRow("close and minimise")
            << unsigned(CWxTitleBar::FlagClose | CWxTitleBar::FlagMinimize) << QRect(357, 1, 38, 21)
            << QRect() << QRect(328, 1, 29, 21) << QRect();
    }

    void shouldPlaceButtonsFromTheRightEdge() {
        QFETCH(unsigned, flags);
        CWxTitleBar bar;
        bar.SetFlags(flags);
        // Layout takes the width directly, so the bar is tested without any window.
        bar.Layout(400);
        QFETCH(QRect, close);
        QFETCH(QRect, maximize);
        QFETCH(QRect, minimize);
        QFETCH(QRect, settings);
        QCOMPARE(bar.ButtonRect(CWxTitleBar::Close), close);
        QCOMPARE(bar.ButtonRect(CWxTitleBar::Maximize), maximize);
        QCOMPARE(bar.ButtonRect(CWxTitleBar::Minimize), minimize);
        QCOMPARE(bar.ButtonRect(CWxTitleBar::Settings), settings);
    }

    void shouldTellCaptionFromButtonsAndClient() {
        CWxTitleBar bar;
        bar.Layout(400);
        QVERIFY(bar.IsCaption(QPoint(100, 10)));
        // x 396 lies right of close, past its edge at 395, so it counts as caption.
        QVERIFY(bar.IsCaption(QPoint(396, 10)));
        QVERIFY(!bar.IsCaption(QPoint(360, 10)));
        QCOMPARE(bar.ButtonAt(QPoint(360, 10)), CWxTitleBar::Close);
        QCOMPARE(bar.ButtonAt(QPoint(270, 10)), CWxTitleBar::Settings);
        // y kHeight is the first row below the bar, so it is not caption.
        QVERIFY(!bar.IsCaption(QPoint(100, CWxTitleBar::kHeight)));
    }

    void shouldEndOrHideByTheCloseReleaseRule_data() {
        QTest::addColumn<bool>("endOnClose");
        QTest::addColumn<bool>("pressOnChild");
        QTest::addColumn<bool>("releaseOnClose");
        QTest::addColumn<bool>("rejected");
        QTest::addColumn<bool>("visible");
        // A dialog rejects on a release over close even when the press began on the child, and a
        // press on close released elsewhere does nothing. A main window only hides, never rejects,
        // and only when the press also began on close.
        QTest::newRow("dialog: pressed and released on close")
            << true << false << true << true << false;
        QTest::newRow("dialog: pressed elsewhere, released on close")
            << true << true << true << true << false;
        QTest::newRow("dialog: pressed on close, released elsewhere")
            << true << false << false << false << true;
        QTest::newRow("main window: pressed and released on close")
            << false << false << true << false << false;
        QTest::newRow("main window: pressed elsewhere, released on close")
            << false << true << true << false << true;
    }

    void shouldEndOrHideByTheCloseReleaseRule() {
        QFETCH(bool, endOnClose);
        QFETCH(bool, pressOnChild);
        QFETCH(bool, releaseOnClose);
        QFETCH(bool, rejected);
        QFETCH(bool, visible);
        // Dialogs get close alone; main windows get all the buttons.
        const unsigned flags =
            endOnClose ? unsigned(CWxTitleBar::FlagClose) : unsigned(CWxTitleBar::FlagAll);
        Fixture f(flags, endOnClose);
        QSignalSpy rejectedSpy(&f.dialog, &QDialog::rejected);

        const QPoint close = f.Center(CWxTitleBar::Close);
        if (pressOnChild)
            QTest::mousePress(f.pChild, Qt::LeftButton, {}, QPoint(10, 10));
        else
            QTest::mousePress(&f.dialog, Qt::LeftButton, {}, close);
        // The release goes to the window that had the press, wherever it is.
        QWidget* grabber = pressOnChild ? f.pChild : &f.dialog;
        const QPoint releaseAt = releaseOnClose ? close : QPoint(200, 150);
        // releaseAt is in dialog coordinates. mapFrom turns it into the grabber's coordinates, so
        // a release sent to the child still lands over close.
        QTest::mouseRelease(grabber, Qt::LeftButton, {}, grabber->mapFrom(&f.dialog, releaseAt));

        QCOMPARE(rejectedSpy.count() == 1, rejected);
        QCOMPARE(f.dialog.isVisible(), visible);
    }

    void shouldMinimiseMaximiseAndRequestSettings() {
        Fixture f(CWxTitleBar::FlagAll, false);
        QSignalSpy settings(&f.dialog, &CWxDialog::settingsRequested);
        // Each button acts on click: settings emits once, maximise toggles the window, and
        // minimise minimises it.
        QTest::mouseClick(&f.dialog, Qt::LeftButton, {}, f.Center(CWxTitleBar::Settings));
        QCOMPARE(settings.count(), 1);

        QTest::mouseClick(&f.dialog, Qt::LeftButton, {}, f.Center(CWxTitleBar::Maximize));
        QVERIFY(f.dialog.isMaximized());
        // QTRY waits until the bar reflects the maximised state. Its maximise button then shows
        // frame 2.
        QTRY_VERIFY(f.dialog.TitleBar().IsMaximized());
        QCOMPARE(f.dialog.TitleBar().ButtonFrame(CWxTitleBar::Maximize), 2);
        QTest::mouseClick(&f.dialog, Qt::LeftButton, {}, f.Center(CWxTitleBar::Maximize));
        QVERIFY(!f.dialog.isMaximized());

        QTest::mouseClick(&f.dialog, Qt::LeftButton, {}, f.Center(CWxTitleBar::Minimize));
        QVERIFY(f.dialog.isMinimized());
    }

    // Two quick clicks on a button: the second press comes as a double
    // click and must count as a press (a window shown again under the
    // pointer is closed by the next click).
    void shouldPressATitleButtonWithTheSecondClickOfADoubleClick() {
        Fixture f(CWxTitleBar::FlagAll, false);
        QSignalSpy settings(&f.dialog, &CWxDialog::settingsRequested);
        const QPointF at = f.Center(CWxTitleBar::Settings);
        const QPointF global = f.dialog.mapToGlobal(at);
        const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, global, Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(&f.dialog, &event);
        };
        // Press, release, double-click, release: the double-click event must press settings a
        // second time, so two requests come out.
        send(QEvent::MouseButtonPress, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        send(QEvent::MouseButtonDblClick, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        QCOMPARE(settings.count(), 2);
    }

    // A double click on the caption at (100, 12) toggles maximised, but a bar with close alone
    // ignores it.
    void shouldToggleMaximisedOnCaptionDoubleClickOnlyWithMaximiseButton() {
        Fixture f(CWxTitleBar::FlagAll, false);
        QTest::mouseDClick(&f.dialog, Qt::LeftButton, {}, QPoint(100, 12));
        QVERIFY(f.dialog.isMaximized());
        QTest::mouseDClick(&f.dialog, Qt::LeftButton, {}, QPoint(100, 12));
        QVERIFY(!f.dialog.isMaximized());

        Fixture closeOnly(CWxTitleBar::FlagClose, true);
        QTest::mouseDClick(&closeOnly.dialog, Qt::LeftButton, {}, QPoint(100, 12));
        QVERIFY(!closeOnly.dialog.isMaximized());
    }

    // Hovering close switches it to frame 1 and leaves the other buttons on frame 0. Leave resets
    // the hover to None.
    void shouldHoverTheButtonUnderThePointer() {
        Fixture f(CWxTitleBar::FlagAll, false);
        const QPoint close = f.Center(CWxTitleBar::Close);
        QMouseEvent move(QEvent::MouseMove, QPointF(close), QPointF(f.dialog.mapToGlobal(close)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&f.dialog, &move);
        QCOMPARE(f.dialog.TitleBar().Hovered(), CWxTitleBar::Close);
        QCOMPARE(f.dialog.TitleBar().ButtonFrame(CWxTitleBar::Close), 1);
        QCOMPARE(f.dialog.TitleBar().ButtonFrame(CWxTitleBar::Minimize), 0);

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&f.dialog, &leave);
        QCOMPARE(f.dialog.TitleBar().Hovered(), CWxTitleBar::None);
    }
};

QTEST_MAIN(TitleBarTest)
#include "title_bar_test.moc"
