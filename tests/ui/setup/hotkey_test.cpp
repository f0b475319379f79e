// The hotkey control and the stored form of its key combinations.
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "dialog_test_support.h"
#include "settings/user_setting.h"
#include "setup/hotkey_edit.h"
#include "setup/hotkey_mapping.h"

// Registers StoredHotkey as a Qt meta-type so it can be a QTest data column, be read back with
// QFETCH and be printed by QCOMPARE when a row fails.
Q_DECLARE_METATYPE(StoredHotkey)

namespace {

// Short names for the four modifier flags of the stored form. The flag that Meta maps to is
// kHotkeyExt, as the "Meta+A is the Windows key" row shows.
constexpr std::uint16_t kShift = kHotkeyShift;
constexpr std::uint16_t kCtrl = kHotkeyControl;
constexpr std::uint16_t kAlt = kHotkeyAlt;
constexpr std::uint16_t kWin = kHotkeyExt;

// Keeps the data rows short. QKeyCombination carries the keypad flag as well, so keypad rows
// differ from the main block's in what is compared.
QKeyCombination Keys(Qt::KeyboardModifiers mods, Qt::Key key) {
    return QKeyCombination(mods, key);
}

}  // namespace

// Data-driven tests: QTest runs each test once for every row that the _data function of the same
// name adds.
class HotkeyTest : public QObject {
    Q_OBJECT
private slots:
    // Rows that must survive the trip to the stored pair and back unchanged. Letters are stored as
    // their uppercase character (Alt+Z gives 'Z'). The two keypad rows keep KeypadModifier on the
    // way back, so a keypad key's stored code has to differ from the code of the main-block key
    // with the same Qt::Key.
    void shouldMapKeysToTheStoredFormAndBack_data() {
        QTest::addColumn<QKeyCombination>("keys");
        QTest::addColumn<StoredHotkey>("stored");
        const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        QTest::newRow("Ctrl+Shift+M, the default")
            << Keys(ctrlShift, Qt::Key_M) << StoredHotkey{kCtrl | kShift, 0x4D};
        QTest::newRow("Alt+Z") << Keys(Qt::AltModifier, Qt::Key_Z) << StoredHotkey{kAlt, 'Z'};
        QTest::newRow("Meta+A is the Windows key")
            << Keys(Qt::MetaModifier, Qt::Key_A) << StoredHotkey{kWin, 'A'};
        QTest::newRow("all four") << Keys(ctrlShift | Qt::AltModifier | Qt::MetaModifier, Qt::Key_Q)
                                  << StoredHotkey{kCtrl | kShift | kAlt | kWin, 'Q'};
        QTest::newRow("Ctrl+0") << Keys(Qt::ControlModifier, Qt::Key_0)
                                << StoredHotkey{kCtrl, 0x30};
        QTest::newRow("Ctrl+F1") << Keys(Qt::ControlModifier, Qt::Key_F1)
                                 << StoredHotkey{kCtrl, 0x70};
        QTest::newRow("Ctrl+F24") << Keys(Qt::ControlModifier, Qt::Key_F24)
                                  << StoredHotkey{kCtrl, 0x87};
        QTest::newRow("Ctrl+Space")
            << Keys(Qt::ControlModifier, Qt::Key_Space) << StoredHotkey{kCtrl, 0x20};
        QTest::newRow("Ctrl+PageDown")
            << Keys(Qt::ControlModifier, Qt::Key_PageDown) << StoredHotkey{kCtrl, 0x22};
        QTest::newRow("Alt+Left") << Keys(Qt::AltModifier, Qt::Key_Left)
                                  << StoredHotkey{kAlt, 0x25};
        QTest::newRow("Ctrl+Delete")
            << Keys(Qt::ControlModifier, Qt::Key_Delete) << StoredHotkey{kCtrl, 0x2E};
        QTest::newRow("Ctrl+Print")
            << Keys(Qt::ControlModifier, Qt::Key_Print) << StoredHotkey{kCtrl, 0x2C};
        QTest::newRow("keypad 7") << Keys(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_7)
                                  << StoredHotkey{kCtrl, 0x67};
        QTest::newRow("keypad plus") << Keys(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus)
                                     << StoredHotkey{kCtrl, 0x6B};
        QTest::newRow("Ctrl+minus of the main block")
            << Keys(Qt::ControlModifier, Qt::Key_Minus) << StoredHotkey{kCtrl, 0xBD};
        QTest::newRow("Ctrl+semicolon")
            << Keys(Qt::ControlModifier, Qt::Key_Semicolon) << StoredHotkey{kCtrl, 0xBA};
        QTest::newRow("Ctrl+backslash")
            << Keys(Qt::ControlModifier, Qt::Key_Backslash) << StoredHotkey{kCtrl, 0xDC};
        QTest::newRow("Ctrl+apostrophe")
            << Keys(Qt::ControlModifier, Qt::Key_Apostrophe) << StoredHotkey{kCtrl, 0xDE};
    }
    // Both directions are checked in each row, and the result read back must equal the keys
    // exactly, modifiers included. Each pair in this table therefore stands for one combination
    // only.
    void shouldMapKeysToTheStoredFormAndBack() {
        QFETCH(QKeyCombination, keys);
        QFETCH(StoredHotkey, stored);

        const std::optional<StoredHotkey> to = StoredHotkeyFromKeys(keys);
        QVERIFY(to.has_value());
        QCOMPARE(*to, stored);
        const std::optional<QKeyCombination> back = KeysFromStoredHotkey(stored);
        QVERIFY(back.has_value());
        QCOMPARE(*back, keys);
    }

    // Combinations that Qt reports as a shifted symbol or a keypad key, but that are stored with
    // the code of another key. Only the step from keys to the stored pair is checked, because
    // reading the pair back need not give the same symbol. Examples: Ctrl+Shift+1 arrives as
    // Key_Exclam and is stored as {Ctrl|Shift, '1'}. Keypad Enter loses its keypad flag and takes
    // Return's code.
    void shouldStoreKeysThatShareTheCodeOfAnother_data() {
        QTest::addColumn<QKeyCombination>("keys");
        QTest::addColumn<StoredHotkey>("stored");
        const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        QTest::newRow("Ctrl+Shift+1 arrives as !")
            << Keys(ctrlShift, Qt::Key_Exclam) << StoredHotkey{kCtrl | kShift, '1'};
        QTest::newRow("Ctrl+Shift+0 arrives as )")
            << Keys(ctrlShift, Qt::Key_ParenRight) << StoredHotkey{kCtrl | kShift, '0'};
        QTest::newRow("Ctrl+Shift+= arrives as +")
            << Keys(ctrlShift, Qt::Key_Plus) << StoredHotkey{kCtrl | kShift, 0xBB};
        QTest::newRow("Ctrl+Shift+/ arrives as ?")
            << Keys(ctrlShift, Qt::Key_Question) << StoredHotkey{kCtrl | kShift, 0xBF};
        QTest::newRow("keypad Enter shares the code of Return")
            << Keys(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Enter)
            << StoredHotkey{kCtrl, 0x0D};
        QTest::newRow("keypad Home (NumLock off) takes the main block's")
            << Keys(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Home)
            << StoredHotkey{kCtrl, 0x24};
    }
    // Comparing whole optionals makes a nullopt result fail here and print both sides.
    void shouldStoreKeysThatShareTheCodeOfAnother() {
        QFETCH(QKeyCombination, keys);
        QFETCH(StoredHotkey, stored);
        QCOMPARE(StoredHotkeyFromKeys(keys), std::optional<StoredHotkey>(stored));
    }

    // Keys the stored form has no code for. F25 lies past F24, which the round-trip table maps.
    // '!' and the main block's '*' count as unknown without Shift, because only their shifted
    // forms are tied to a digit or symbol key. A modifier key alone has no key to store.
    void shouldRefuseKeysWithoutAVirtualKeyCode_data() {
        QTest::addColumn<QKeyCombination>("keys");
        QTest::newRow("an accented letter") << Keys(Qt::ControlModifier, Qt::Key_Eacute);
        QTest::newRow("a media key") << Keys(Qt::ControlModifier, Qt::Key_MediaPlay);
        QTest::newRow("a launcher key") << Keys(Qt::ControlModifier, Qt::Key_Launch0);
        QTest::newRow("F25") << Keys(Qt::ControlModifier, Qt::Key_F25);
        QTest::newRow("! without Shift (another layout)")
            << Keys(Qt::ControlModifier, Qt::Key_Exclam);
        QTest::newRow("* of the main block without Shift")
            << Keys(Qt::ControlModifier, Qt::Key_Asterisk);
        QTest::newRow("a modifier alone") << Keys(Qt::ControlModifier, Qt::Key_Control);
    }
    // Every row must give nullopt rather than a pair with some fallback code.
    void shouldRefuseKeysWithoutAVirtualKeyCode() {
        QFETCH(QKeyCombination, keys);
        QCOMPARE(StoredHotkeyFromKeys(keys), std::nullopt);
    }

    // Pairs the reverse mapping must turn down: an unknown code, a flag bit outside the four
    // modifier flags, and the empty pair that clearing the control stores.
    void shouldShowNothingForStoredPairsItDoesNotKnow_data() {
        QTest::addColumn<StoredHotkey>("stored");
        QTest::newRow("an unknown code") << StoredHotkey{kCtrl, 0xE5};
        QTest::newRow("a flag beyond the four") << StoredHotkey{0x10 | kCtrl, 'M'};
        QTest::newRow("nothing") << StoredHotkey{0, 0};
    }
    void shouldShowNothingForStoredPairsItDoesNotKnow() {
        QFETCH(StoredHotkey, stored);
        QCOMPARE(KeysFromStoredHotkey(stored), std::nullopt);
    }

    // The defaults for hotkey ids 1 to 3 all use Ctrl+Shift and differ only in the letter.
    void shouldGiveTheDefaultsOfTheThreeHotkeys() {
        QCOMPARE(DefaultHotkey(1), (StoredHotkey{kCtrl | kShift, 'M'}));
        QCOMPARE(DefaultHotkey(2), (StoredHotkey{kCtrl | kShift, 'N'}));
        QCOMPARE(DefaultHotkey(3), (StoredHotkey{kCtrl | kShift, 'R'}));
    }

    // The control is shown and waited on until exposed before any key events are sent to it.
    void shouldRecordOneCombinationTypedIntoTheControl() {
        CHotkeyEdit edit;
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));

        QTest::keyClick(&edit, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);

        QCOMPARE(edit.Value(), (StoredHotkey{kCtrl | kAlt, 'K'}));
        // One entry in the key sequence: the control holds a single combination, not a multi-step
        // sequence.
        QCOMPARE(edit.keySequence().count(), 1);
        // A second combination replaces the first instead of making a chord.
        QTest::keyClick(&edit, Qt::Key_J, Qt::ControlModifier);
        QCOMPARE(edit.Value(), (StoredHotkey{kCtrl, 'J'}));
        QCOMPARE(edit.keySequence().count(), 1);
    }

    // A refused key must emit refused exactly once and leave the earlier value in place.
    void shouldKeepTheOldValueWhenAKeyIsRefused() {
        CHotkeyEdit edit;
        edit.SetValue({kCtrl | kShift, 'N'});
        QSignalSpy refused(&edit, &CHotkeyEdit::refused);

        QTest::keyClick(&edit, Qt::Key_MediaPlay, Qt::ControlModifier);

        QCOMPARE(refused.count(), 1);
        QCOMPARE(edit.Value(), (StoredHotkey{kCtrl | kShift, 'N'}));
        // The shown sequence is checked as well as Value(), so the display is not cleared either.
        QCOMPARE(edit.keySequence(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    }

    // A second widget in the same window gives Tab somewhere to move focus to. The window must be
    // active before the keys are sent.
    void shouldClearWithBackspaceAndLetTabEscapeAndEnterThrough() {
        QWidget window;
        auto* edit = new CHotkeyEdit(&window);
        auto* next = new QLineEdit(&window);
        edit->SetValue({kCtrl, 'M'});
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();

        // Backspace clears the control to the empty pair {0, 0} instead of being recorded as a
        // key.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->Value(), (StoredHotkey{0, 0}));

        // Escape and Return are not recorded. The value stays empty after each of them.
        QTest::keyClick(edit, Qt::Key_Escape);
        QCOMPARE(edit->Value(), (StoredHotkey{0, 0}));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(edit->Value(), (StoredHotkey{0, 0}));

        // Tab moves focus on to the next widget and is not stored as a hotkey.
        QTest::keyClick(edit, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
        QCOMPARE(edit->Value(), (StoredHotkey{0, 0}));
    }
};

// The macro from dialog_test_support.h supplies main for this test class.
WEXO_DIALOG_TEST_MAIN(HotkeyTest)
#include "hotkey_test.moc"
