/*
 * Qt Test cases for the single-line and rich edits. They cover placeholder text shown in grey and
 * cleared on focus, the three Enter modes, read-only key handling, the length cap, and reporting
 * of the needed height. Most cases build EditDialog, a shown and active dialog, so focus changes
 * and default-button handling behave as they do in use. Focus moves land through the event loop,
 * so each one is waited on with QTRY before the next check.
 */
#include <QClipboard>
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "uikit/wx_edit.h"
#include "uikit/wx_rich_edit.h"

namespace {

// The grey both edits must use for a placeholder, whatever text colour was set.
const QColor kGrey(153, 153, 153);

// A dialog holding an edit, another control to move the focus to and a
// default button that counts its clicks.
struct EditDialog {
    QDialog dialog;
    CWxEdit* pEdit;
    CWxRichEdit* pRich;
    QPushButton* pDefault;
    int nDefaultClicks = 0;

    // Builds, shows and activates the dialog. qFatal stops the run when it never becomes active,
    // since every focus check after it would fail for an unrelated reason.
    EditDialog() {
        dialog.resize(300, 200);
        pEdit = new CWxEdit(&dialog);
        pEdit->setGeometry(10, 10, 200, 24);
        pRich = new CWxRichEdit(&dialog);
        pRich->setGeometry(10, 50, 200, 43);
        pDefault = new QPushButton(QStringLiteral("OK"), &dialog);
        pDefault->setGeometry(10, 120, 80, 24);
        // As the default button, it is what Return clicks in Default enter mode; nDefaultClicks
        // counts those clicks.
        pDefault->setDefault(true);
        QObject::connect(pDefault, &QPushButton::clicked, [this] { ++nDefaultClicks; });
        dialog.show();
        dialog.activateWindow();
        if (!QTest::qWaitForWindowActive(&dialog)) qFatal("dialog not active");
    }
};

}  // namespace

class EditTest : public QObject {
    Q_OBJECT

private slots:
    // The placeholder is set while focus is elsewhere, so it shows at once in grey. Gaining focus
    // empties the edit and typing uses the set text colour. Losing focus keeps typed text, but an
    // emptied edit gets the placeholder back in grey.
    void shouldClearThePlaceholderOnFocusAndRestoreItInGrey() {
        EditDialog d;
        // Focus goes to the button first, so the edit is unfocused when the placeholder is set.
        d.pDefault->setFocus();
        d.pEdit->SetTextColor(QColor(17, 17, 17));
        d.pEdit->SetPlaceholder(QStringLiteral("Tags..."));
        QCOMPARE(d.pEdit->text(), QStringLiteral("Tags..."));
        QCOMPARE(d.pEdit->palette().color(QPalette::Text), kGrey);

        d.pEdit->setFocus();
        QTRY_VERIFY(d.pEdit->hasFocus());
        QCOMPARE(d.pEdit->text(), QString());
        QTest::keyClicks(d.pEdit, QStringLiteral("home"));
        QCOMPARE(d.pEdit->palette().color(QPalette::Text), QColor(17, 17, 17));

        // Text typed stays; an emptied edit gets its placeholder back.
        d.pDefault->setFocus();
        QTRY_VERIFY(!d.pEdit->hasFocus());
        QCOMPARE(d.pEdit->text(), QStringLiteral("home"));
        d.pEdit->setFocus();
        QTRY_VERIFY(d.pEdit->hasFocus());
        d.pEdit->clear();
        d.pDefault->setFocus();
        QTRY_VERIFY(!d.pEdit->hasFocus());
        QCOMPARE(d.pEdit->text(), QStringLiteral("Tags..."));
        QVERIFY(d.pEdit->IsShowingPlaceholder());
        QCOMPARE(d.pEdit->palette().color(QPalette::Text), kGrey);
    }

    // The same cycle for the rich edit, read through Text() and DisplayedTextColor() instead of
    // text() and the palette.
    void shouldRestoreARichEditPlaceholderToo() {
        EditDialog d;
        d.pDefault->setFocus();
        d.pRich->SetPlaceholder(QStringLiteral("Description..."));
        QCOMPARE(d.pRich->Text(), QStringLiteral("Description..."));
        QCOMPARE(d.pRich->DisplayedTextColor(), kGrey);
        d.pRich->setFocus();
        QTRY_VERIFY(d.pRich->hasFocus());
        QCOMPARE(d.pRich->Text(), QString());
        d.pDefault->setFocus();
        QTRY_VERIFY(!d.pRich->hasFocus());
        QCOMPARE(d.pRich->Text(), QStringLiteral("Description..."));
    }

    // Default mode leaves Return to the dialog, which clicks the default button once. Swallow eats
    // Return, keypad Enter and Ctrl+J with no signal and no click. Forward emits enterPressed once
    // and clicks nothing.
    void shouldHandleEnterAsConfigured_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("forwarded");
        QTest::addColumn<int>("defaultClicks");
        const int def = int(WxEnterMode::Default);
        const int swallow = int(WxEnterMode::Swallow);
        const int forward = int(WxEnterMode::Forward);
        QTest::newRow("default: the dialog's default button")
            << def << int(Qt::Key_Return) << 0 << 0 << 1;
        QTest::newRow("swallowed Enter") << swallow << int(Qt::Key_Return) << 0 << 0 << 0;
        QTest::newRow("swallowed keypad Enter") << swallow << int(Qt::Key_Enter) << 0 << 0 << 0;
        // Ctrl+J is the line-feed key and is swallowed like Enter.
        QTest::newRow("swallowed line feed")
            << swallow << int(Qt::Key_J) << int(Qt::ControlModifier) << 0 << 0;
        QTest::newRow("forwarded") << forward << int(Qt::Key_Return) << 0 << 1 << 0;
    }

    void shouldHandleEnterAsConfigured() {
        QFETCH(int, mode);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, forwarded);
        QFETCH(int, defaultClicks);
        EditDialog d;
        d.pEdit->SetEnterMode(WxEnterMode(mode));
        d.pEdit->setText(QStringLiteral("title"));
        QSignalSpy enter(d.pEdit, &CWxEdit::enterPressed);
        d.pEdit->setFocus();
        QTRY_VERIFY(d.pEdit->hasFocus());
        QTest::keyClick(d.pEdit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(enter.count(), forwarded);
        QCOMPARE(d.nDefaultClicks, defaultClicks);
        // The text is unchanged in every row, so no Enter variant inserted anything or triggered
        // an edit.
        QCOMPARE(d.pEdit->text(), QStringLiteral("title"));
    }

    // With Enter swallowed, the rich edit drops the Return between the typed keys: "ab", Return,
    // "c" gives "abc" on one line.
    void shouldKeepARichEditOnOneLineWhenEnterIsSwallowed() {
        EditDialog d;
        d.pRich->SetEnterMode(WxEnterMode::Swallow);
        d.pRich->setFocus();
        QTRY_VERIFY(d.pRich->hasFocus());
        QTest::keyClicks(d.pRich, QStringLiteral("ab"));
        QTest::keyClick(d.pRich, Qt::Key_Return);
        QTest::keyClicks(d.pRich, QStringLiteral("c"));
        QCOMPARE(d.pRich->Text(), QStringLiteral("abc"));
    }

    // Read-only blocks typing, Backspace, Return and a Ctrl+V paste, yet Ctrl+C still copies a
    // selection of the whole document.
    void shouldTakeNoKeyButCopyWhenReadOnly() {
        EditDialog d;
        d.pRich->SetText(QStringLiteral("Forwarded task"));
        d.pRich->SetReadOnlyText(true);
        d.pRich->setFocus();
        QTRY_VERIFY(d.pRich->hasFocus());
        QTest::keyClicks(d.pRich, QStringLiteral("xy"));
        QTest::keyClick(d.pRich, Qt::Key_Backspace);
        QTest::keyClick(d.pRich, Qt::Key_Return);
        QTest::keyClick(d.pRich, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(d.pRich->Text(), QStringLiteral("Forwarded task"));

        QTextCursor cursor = d.pRich->textCursor();
        cursor.select(QTextCursor::Document);
        d.pRich->setTextCursor(cursor);
        // The clipboard is cleared first, so the comparison proves this Ctrl+C put the text there.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(d.pRich, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Forwarded task"));
    }

    // Text over the limit is cut rather than refused: 16 characters with a maximum of 10 keep the
    // first 10.
    void shouldCutTextAtTheMaximumLength() {
        CWxRichEdit edit;
        edit.SetMaxLength(10);
        edit.SetText(QStringLiteral("0123456789abcdef"));
        QCOMPARE(edit.Text(), QStringLiteral("0123456789"));
    }

    // RequiredHeight grows from one line to four lines, and resizeRequested carries the new value.
    void shouldReportTheHeightItsTextNeeds() {
        CWxRichEdit edit;
        edit.resize(200, 43);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QSignalSpy resize(&edit, &CWxRichEdit::resizeRequested);
        edit.SetText(QStringLiteral("one line"));
        const int oneLine = edit.RequiredHeight();
        edit.SetText(QStringLiteral("one\ntwo\nthree\nfour"));
        QVERIFY(edit.RequiredHeight() > oneLine);
        // At least one signal is needed, since SetText may emit more than once; only the last
        // emitted height must match RequiredHeight.
        QVERIFY(resize.count() >= 1);
        QCOMPARE(resize.last().at(0).toInt(), edit.RequiredHeight());
    }
};

QTEST_MAIN(EditTest)
#include "edit_test.moc"
