/*
 * Qt Test cases for the painted kit controls: static text layout and fill, owner-drawn menu item
 * sizing and command signals, the dimming overlay, flashing labels, the gradient progress fill and
 * a link's hover underline. Layout cases read computed values such as TextLayout, TotalWidth,
 * LayoutIn and FilledRect directly. Colour cases render the widget with Render or grab and count
 * pixels with CountColor from the shared test support header.
 */
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

#include "kit_test_support.h"
#include "uikit/bit_combo_box.h"
#include "uikit/button_html_link.h"
#include "uikit/gradient_progress.h"
#include "uikit/label.h"
#include "uikit/owner_menu.h"
#include "uikit/trans_dialog.h"
#include "uikit/wx_menu.h"
#include "uikit/wx_static.h"

class PaintTest : public QObject {
    Q_OBJECT

private slots:
    // When the text fits, nAlign 0, 1 and 2 map to top-left, centred, and right-and-bottom flags.
    void shouldAlignStaticTextThatFits_data() {
        QTest::addColumn<int>("align");
        QTest::addColumn<int>("flags");
        QTest::newRow("0: top left") << 0 << int(Qt::AlignLeft | Qt::AlignTop);
        QTest::newRow("1: centred") << 1 << int(Qt::AlignHCenter | Qt::AlignVCenter);
        QTest::newRow("2: right and bottom") << 2 << int(Qt::AlignRight | Qt::AlignBottom);
    }

    // The prefix and text are joined with no space. The rect is the widget less its padding: a
    // left pad of 4 gives x 4 and width 300 - 4 = 296, and a bottom pad of 3 gives height 40 - 3 =
    // 37. With no height or weight set, the font is 16 px normal.
    void shouldAlignStaticTextThatFits() {
        QFETCH(int, align);
        QFETCH(int, flags);
        CWxStatic label;
        label.resize(300, 40);
        WxStaticStyle style;
        style.nAlign = align;
        style.nPadLeft = 4;
        style.nPadBottom = 3;
        label.SetStyle(style);
        label.SetPrefix(QStringLiteral("Group by:"));
        label.SetText(QStringLiteral("Deadline"));
        const CWxStatic::TextLayout layout = label.ComputeTextLayout();
        QVERIFY(layout.bFits);
        QCOMPARE(layout.nFlags, flags);
        QCOMPARE(layout.sText, QStringLiteral("Group by:Deadline"));
        QCOMPARE(layout.rect, QRect(4, 0, 296, 37));
        QCOMPARE(layout.font.pixelSize(), 16);
        QCOMPARE(layout.font.weight(), QFont::Normal);
    }

    // Text that does not fit drops the bottom-right alignment for top-left and is elided with a
    // trailing ellipsis to no more than the 80 px width. The height of 12, weight 700 and
    // underline and italic flags still reach the font.
    void shouldEndTextThatDoesNotFitWithAnEllipsis() {
        CWxStatic label;
        label.resize(80, 20);
        WxStaticStyle style;
        style.nAlign = WxStaticStyle::BottomRight;
        style.nHeight = 12;
        style.nWeight = 700;
        style.nFontFlags = WxStaticStyle::Underline | WxStaticStyle::Italic;
        label.SetStyle(style);
        label.SetText(QStringLiteral("A text far too long for this static"));
        const CWxStatic::TextLayout layout = label.ComputeTextLayout();
        QVERIFY(!layout.bFits);
        QCOMPARE(layout.nFlags, int(Qt::AlignLeft | Qt::AlignTop));
        QVERIFY(layout.sText.endsWith(QChar(0x2026)));
        QVERIFY(QFontMetrics(layout.font).horizontalAdvance(layout.sText) <= 80);
        QCOMPARE(layout.font.pixelSize(), 12);
        QCOMPARE(layout.font.weight(), QFont::Bold);
        QVERIFY(layout.font.underline());
        QVERIFY(layout.font.italic());
    }

    // A fill colour covers every pixel: 5 * 30 = 150 counted.
    void shouldFillWithTheColourOfTheFillPainter() {
        CWxStatic separator;
        separator.resize(5, 30);
        separator.SetFillColor(QColor(135, 140, 144));
        QCOMPARE(CountColor(Render(&separator), separator.rect(), QColor(135, 140, 144)), 5 * 30);
    }

    // The fill shows in the corner pixel (119, 29), away from the text, while more than 20 pixels
    // carry the text colour.
    void shouldDrawStaticTextInItsColour() {
        CWxStatic label;
        label.resize(120, 30);
        WxStaticStyle style;
        style.nHeight = 22;
        style.nWeight = 900;
        style.bFill = 1;
        style.crFill = QColor(250, 250, 250);
        style.crText = QColor(200, 30, 30);
        label.SetStyle(style);
        label.SetText(QStringLiteral("WWW"));
        const QImage image = Render(&label);
        QVERIFY(CountColor(image, label.rect(), QColor(200, 30, 30)) > 20);
        QCOMPARE(image.pixelColor(119, 29), QColor(250, 250, 250));
    }

    // Text alone is 110 wide. The band adds 6 (116), the right picture 12 (128) and the left
    // picture 16 (144).
    void shouldSizeOwnerMenuItemsFromTheirParts_data() {
        QTest::addColumn<bool>("band");
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("right");
        QTest::addColumn<int>("width");
        QTest::newRow("text only") << false << false << false << 110;
        QTest::newRow("band") << true << false << false << 116;
        QTest::newRow("band and check") << true << false << true << 128;
        QTest::newRow("all parts") << true << true << true << 144;
    }

    void shouldSizeOwnerMenuItemsFromTheirParts() {
        QFETCH(bool, band);
        QFETCH(bool, left);
        QFETCH(bool, right);
        QFETCH(int, width);
        COwnerMenuItem item;
        item.sText = QStringLiteral("High");
        item.bBand = band;
        item.bLeftPicture = left;
        item.bRightPicture = right;
        QCOMPARE(item.TotalWidth(), width);

        // In a 24-high rect the band is 6 wide at the left. The text starts after the band, a 5
        // gap, the 16-wide left picture and another 5: 6 + 5 + 16 + 5 = 32 with all parts. The
        // 12-square right picture sits 5 from the right edge, 6 from the top.
        const COwnerMenuItem::Layout layout = item.LayoutIn(QRect(0, 0, width, 24));
        if (band) QCOMPARE(layout.band, QRect(0, 0, 6, 24));
        const int textLeft = (band ? 6 : 0) + 5 + (left ? 16 : 0) + 5;
        QCOMPARE(layout.text.left(), textLeft);
        if (right) QCOMPARE(layout.right, QRect(width - 5 - 12, 6, 12, 12));

        // Inside a real menu each item takes kItemHeight and at least its TotalWidth.
        COwnerMenu menu;
        QAction* action = menu.AddItem(2027, item);
        menu.adjustSize();
        QCOMPARE(menu.actionGeometry(action).height(), CWxMenuBase::kItemHeight);
        QVERIFY(menu.actionGeometry(action).width() >= width);
    }

    // Each menu emits commandChosen with the id of an item triggered in it. The submenu's item
    // 2025 reaches only the submenu's signal, so the parent spy sees 2026 alone.
    void shouldReportTheCommandOfAChosenItem() {
        COwnerMenu menu;
        COwnerMenuItem item;
        item.sText = QStringLiteral("Medium");
        QAction* medium = menu.AddItem(2026, item);
        COwnerMenu* sub = menu.AddSubMenu(COwnerMenuItem{});
        QAction* low = sub->AddItem(2025, item);
        QSignalSpy chosen(&menu, &CWxMenuBase::commandChosen);
        QSignalSpy subChosen(sub, &CWxMenuBase::commandChosen);
        medium->trigger();
        low->trigger();
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toInt(), 2026);
        QCOMPARE(subChosen.count(), 1);
        QCOMPARE(subChosen.at(0).at(0).toInt(), 2025);
        QCOMPARE(menu.ActionOf(2026), medium);

        // A plain context menu with a text item reports its id through the same signal.
        CWxMenu context;
        QAction* del = context.AddItem(2024, CWxMenuText{QStringLiteral("Delete")});
        QSignalSpy contextChosen(&context, &CWxMenuBase::commandChosen);
        del->trigger();
        QCOMPARE(contextChosen.at(0).at(0).toInt(), 2024);
    }

    // While the CAutoShowTransV2 guard lives, a CTransDialog overlay covers the whole window at
    // alpha 120 and follows window resizes. Once the guard leaves its scope, no overlay child is
    // left.
    void shouldDimTheWindowWhileTheOverlayLives() {
        QWidget window;
        window.resize(300, 200);
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, Qt::white);
        window.setPalette(pal);
        window.setAutoFillBackground(true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        {
            CAutoShowTransV2 dim(&window);
            CTransDialog* overlay = dim.Overlay();
            QVERIFY(overlay);
            QVERIFY(overlay->isVisible());
            QCOMPARE(overlay->geometry(), window.rect());
            QCOMPARE(overlay->Alpha(), 120);
            window.resize(400, 250);
            QCOMPARE(overlay->geometry(), window.rect());
            // 120 of 255 black over white.
            const QImage image = window.grab().toImage();
            const QColor dimmed = image.pixelColor(200, 200);
            // Black at alpha 120 over white leaves 255 * (255 - 120) / 255 = 135 in each channel,
            // allowed to be off by 2.
            QVERIFY(qAbs(dimmed.red() - 255 * 135 / 255) <= 2);
        }
        QVERIFY(window.findChildren<CTransDialog*>().isEmpty());
    }

    // FlashText toggles the text while the background stays shown. FlashBackground toggles the
    // background while the text stays shown. The 3000 timeouts only bound each wait for a toggle.
    void shouldFlashALabelEveryHalfSecond() {
        CLabel label;
        label.SetText(QStringLiteral("Alert"));
        label.SetBackgroundColor(Qt::yellow);
        QVERIFY(label.IsTextShown());
        label.FlashText(true);
        QTRY_VERIFY_WITH_TIMEOUT(!label.IsTextShown(), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(label.IsTextShown(), 3000);
        QVERIFY(label.IsBackgroundShown());
        label.FlashText(false);
        label.FlashBackground(true);
        QTRY_VERIFY_WITH_TIMEOUT(!label.IsBackgroundShown(), 3000);
        QVERIFY(label.IsTextShown());
    }

    // Inside a 1 px border the bar is 100 wide, so a value of 10 in the range 0 to 40 fills 25:
    // QRect(1, 1, 25, 10). The full value fills 100, and an empty range of 0 to 0 gives an empty
    // rect.
    void shouldFillTheProgressBarInProportion() {
        CGradientProgressCtrl bar;
        bar.resize(102, 12);
        bar.setRange(0, 40);
        bar.setValue(10);
        QCOMPARE(bar.FilledRect(), QRect(1, 1, 25, 10));
        bar.setValue(40);
        QCOMPARE(bar.FilledRect().width(), 100);
        bar.setRange(0, 0);
        QVERIFY(bar.FilledRect().isEmpty());
    }

    // The link always has a pointing-hand cursor. It is underlined only when SetUnderlineOnHover
    // is on and the pointer is inside: turning the option on while hovered underlines at once, and
    // leaving removes it. The font is 14 px, medium weight.
    void shouldUnderlineALinkOnlyWhileHoveredWhenAskedTo() {
        CButtonHtmlLinkCtrl link;
        link.setText(QStringLiteral("https://example.org"));
        QCOMPARE(link.cursor().shape(), Qt::PointingHandCursor);
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(&link, &enter);
        QVERIFY(!link.IsUnderlined());
        link.SetUnderlineOnHover(true);
        QVERIFY(link.IsUnderlined());
        QVERIFY(link.TextFont().underline());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&link, &leave);
        QVERIFY(!link.IsUnderlined());
        QCOMPARE(link.TextFont().pixelSize(), 14);
        QCOMPARE(link.TextFont().weight(), QFont::Medium);
    }
};

// QTEST_MAIN runs every slot of PaintTest; the moc include compiles its Q_OBJECT code.
QTEST_MAIN(PaintTest)
#include "paint_test.moc"
