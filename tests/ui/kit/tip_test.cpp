/*
 * Checks CWxTip, the hover tip registered per window, using real waits on the event loop. MoveTo
 * moves the system cursor and sends a move event, which arms the tip's show delay. The tests then
 * wait on tipShown or tipHidden and check the timing, the placement below the pointer, the size
 * taken from the text's metrics, and hiding on the next move or on a press. Only pTarget is
 * registered, so pOther acts as an unregistered window.
 */
#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "uikit/wx_tip.h"

namespace {

// Moves the pointer to a point of a window, as the mouse would.
void MoveTo(QWidget* widget, const QPoint& at) {
    // The cursor is moved as well as the event sent, so code that reads QCursor::pos sees the same
    // point as the event carries.
    const QPoint global = widget->mapToGlobal(at);
    QCursor::setPos(global);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(global), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

struct TipFixture {
    QWidget window;
    QLabel* pTarget;
    QLabel* pOther;
    CWxTip tip;

    // The tip gets the window as its parent. AddTool registers only pTarget, with a two-line text.
    TipFixture() : tip(&window) {
        window.resize(400, 300);
        pTarget = new QLabel(QStringLiteral("target"), &window);
        pTarget->setGeometry(20, 20, 200, 60);
        pOther = new QLabel(QStringLiteral("other"), &window);
        pOther->setGeometry(20, 150, 200, 60);
        tip.AddTool(pTarget, QStringLiteral("Every day\n10 minutes ahead"));
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) qFatal("window not exposed");
    }
};

}  // namespace

class TipTest : public QObject {
    Q_OBJECT

private slots:
    void shouldShowHalfASecondAfterThePointerRests() {
        TipFixture f;
        QSignalSpy shown(&f.tip, &CWxTip::tipShown);
        QElapsedTimer elapsed;
        elapsed.start();
        MoveTo(f.pTarget, QPoint(30, 30));
        QVERIFY(f.tip.IsShowPending());
        QVERIFY(!f.tip.IsTipShown());
        QVERIFY(shown.wait(5000));
        // 20 ms of slack absorbs timer granularity while still catching a tip shown clearly before
        // kShowDelayMs.
        QVERIFY2(elapsed.elapsed() >= CWxTip::kShowDelayMs - 20,
                 qPrintable(QString::number(elapsed.elapsed())));

        const QString text = QStringLiteral("Every day\n10 minutes ahead");
        QCOMPARE(f.tip.ShownText(), text);
        const QPoint pointer = f.pTarget->mapToGlobal(QPoint(30, 30));
        // The tip's top left corner sits at the pointer, kOffsetY below it.
        QCOMPARE(f.tip.geometry().topLeft(), pointer + QPoint(0, CWxTip::kOffsetY));
        QCOMPARE(f.tip.size(), f.tip.TipSizeFor(text, QString()));
        const QRect textBounds =
            QFontMetrics(f.tip.font()).boundingRect(QRect(0, 0, 4000, 4000), 0, text);
        // The width is the bounding box of both lines, measured inside a large rectangle, plus
        // kPadding on each side.
        QCOMPARE(f.tip.width(), textBounds.width() + 2 * CWxTip::kPadding);
    }

    void shouldRestartTheDelayWhileThePointerMoves() {
        TipFixture f;
        QSignalSpy shown(&f.tip, &CWxTip::tipShown);
        QElapsedTimer sinceLastMove;
        MoveTo(f.pTarget, QPoint(30, 30));
        // 300 ms into the delay, the pointer moves within the target. The show must then wait a
        // full delay from that move and appear at the new point.
        QTimer::singleShot(300, &f.window, [&] {
            MoveTo(f.pTarget, QPoint(40, 30));
            sinceLastMove.start();
        });
        QVERIFY(shown.wait(5000));
        QVERIFY(sinceLastMove.isValid());
        QVERIFY2(sinceLastMove.elapsed() >= CWxTip::kShowDelayMs - 20,
                 qPrintable(QString::number(sinceLastMove.elapsed())));
        QCOMPARE(f.tip.geometry().topLeft(),
                 f.pTarget->mapToGlobal(QPoint(40, 30)) + QPoint(0, CWxTip::kOffsetY));
    }

    void shouldHideOnTheNextPointerMove() {
        TipFixture f;
        QSignalSpy shown(&f.tip, &CWxTip::tipShown);
        QSignalSpy hidden(&f.tip, &CWxTip::tipHidden);
        MoveTo(f.pTarget, QPoint(30, 30));
        QVERIFY(shown.wait(5000));
        MoveTo(f.pOther, QPoint(10, 10));
        QVERIFY(hidden.wait(5000));
        QVERIFY(!f.tip.IsTipShown());
    }

    void shouldHideAtOnceOnAButtonPress() {
        TipFixture f;
        QSignalSpy shown(&f.tip, &CWxTip::tipShown);
        MoveTo(f.pTarget, QPoint(30, 30));
        QVERIFY(shown.wait(5000));
        QTest::mousePress(f.pOther, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!f.tip.IsTipShown());
    }

    void shouldShowNothingForAnUnregisteredWindowOrAnEmptyText() {
        TipFixture f;
        QSignalSpy shown(&f.tip, &CWxTip::tipShown);
        MoveTo(f.pOther, QPoint(30, 30));
        QVERIFY(!f.tip.IsShowPending());
        // Clearing the text keeps the window registered, so a show is still armed but runs out
        // without ever showing a tip.
        f.tip.SetToolText(f.pTarget, QString());
        MoveTo(f.pTarget, QPoint(30, 30));
        QVERIFY(f.tip.IsShowPending());
        QTRY_VERIFY_WITH_TIMEOUT(!f.tip.IsShowPending(), 5000);
        QCOMPARE(shown.count(), 0);
        QVERIFY(!f.tip.IsTipShown());
    }
};

QTEST_MAIN(TipTest)
#include "tip_test.moc"
