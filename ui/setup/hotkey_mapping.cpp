/*
 * Converts between Qt key combinations and the stored hotkey form, which holds modifier flags and
 * a virtual-key code, and supplies default pairs. Digits, letters and function keys map by
 * arithmetic. Other keys go through the kKeys table, and kShifted catches shifted punctuation that
 * arrives as its shifted symbol. The reverse conversion uses the same arithmetic and kKeys, so a
 * pair stored through kShifted comes back as the unshifted key with Shift.
 */
#include "setup/hotkey_mapping.h"

#include <array>

#include "settings/user_setting.h"

namespace {

// One table row: a Qt key, its stored code, and whether the row applies only with the keypad flag.
struct KeyPair {
    Qt::Key key;
    std::uint16_t vk;
    bool bKeypad;
};

// Keys whose code is not simply the letter's or digit's own. The
// punctuation codes are those of the US layout, which the stored
// codes were made with.
constexpr std::array kKeys = {
    KeyPair{Qt::Key_Backspace, 0x08, false},    KeyPair{Qt::Key_Tab, 0x09, false},
    KeyPair{Qt::Key_Clear, 0x0C, false},        KeyPair{Qt::Key_Return, 0x0D, false},
    KeyPair{Qt::Key_Enter, 0x0D, true},         KeyPair{Qt::Key_Pause, 0x13, false},
    KeyPair{Qt::Key_Escape, 0x1B, false},       KeyPair{Qt::Key_Space, 0x20, false},
    KeyPair{Qt::Key_PageUp, 0x21, false},       KeyPair{Qt::Key_PageDown, 0x22, false},
    KeyPair{Qt::Key_End, 0x23, false},          KeyPair{Qt::Key_Home, 0x24, false},
    KeyPair{Qt::Key_Left, 0x25, false},         KeyPair{Qt::Key_Up, 0x26, false},
    KeyPair{Qt::Key_Right, 0x27, false},        KeyPair{Qt::Key_Down, 0x28, false},
    KeyPair{Qt::Key_Print, 0x2C, false},        KeyPair{Qt::Key_Insert, 0x2D, false},
    KeyPair{Qt::Key_Delete, 0x2E, false},       KeyPair{Qt::Key_Help, 0x2F, false},
    KeyPair{Qt::Key_Asterisk, 0x6A, true},      KeyPair{Qt::Key_Plus, 0x6B, true},
    KeyPair{Qt::Key_Minus, 0x6D, true},         KeyPair{Qt::Key_Period, 0x6E, true},
    KeyPair{Qt::Key_Slash, 0x6F, true},         KeyPair{Qt::Key_Semicolon, 0xBA, false},
    KeyPair{Qt::Key_Equal, 0xBB, false},        KeyPair{Qt::Key_Comma, 0xBC, false},
    KeyPair{Qt::Key_Minus, 0xBD, false},        KeyPair{Qt::Key_Period, 0xBE, false},
    KeyPair{Qt::Key_Slash, 0xBF, false},        KeyPair{Qt::Key_QuoteLeft, 0xC0, false},
    KeyPair{Qt::Key_BracketLeft, 0xDB, false},  KeyPair{Qt::Key_Backslash, 0xDC, false},
    KeyPair{Qt::Key_BracketRight, 0xDD, false}, KeyPair{Qt::Key_Apostrophe, 0xDE, false},
};

// What Shift gives on those keys of the US layout: Ctrl+Shift+1 arrives as
// Ctrl+Shift+!, and is stored as the 1 key with Shift.
constexpr std::array kShifted = {
    KeyPair{Qt::Key_Exclam, '1', false},      KeyPair{Qt::Key_At, '2', false},
    KeyPair{Qt::Key_NumberSign, '3', false},  KeyPair{Qt::Key_Dollar, '4', false},
    KeyPair{Qt::Key_Percent, '5', false},     KeyPair{Qt::Key_AsciiCircum, '6', false},
    KeyPair{Qt::Key_Ampersand, '7', false},   KeyPair{Qt::Key_Asterisk, '8', false},
    KeyPair{Qt::Key_ParenLeft, '9', false},   KeyPair{Qt::Key_ParenRight, '0', false},
    KeyPair{Qt::Key_Colon, 0xBA, false},      KeyPair{Qt::Key_Plus, 0xBB, false},
    KeyPair{Qt::Key_Less, 0xBC, false},       KeyPair{Qt::Key_Underscore, 0xBD, false},
    KeyPair{Qt::Key_Greater, 0xBE, false},    KeyPair{Qt::Key_Question, 0xBF, false},
    KeyPair{Qt::Key_AsciiTilde, 0xC0, false}, KeyPair{Qt::Key_BraceLeft, 0xDB, false},
    KeyPair{Qt::Key_Bar, 0xDC, false},        KeyPair{Qt::Key_BraceRight, 0xDD, false},
    KeyPair{Qt::Key_QuoteDbl, 0xDE, false},
};

// Key and keypad flag must both match, and the first match wins, so Qt::Key_Minus finds the keypad
// row only with the keypad flag and the main-block row otherwise.
std::optional<std::uint16_t> Find(const auto& table, int key, bool keypad) {
    for (const KeyPair& pair : table)
        if (pair.key == key && pair.bKeypad == keypad) return pair.vk;
    return std::nullopt;
}

constexpr std::uint16_t kVkNumpad0 = 0x60;
constexpr std::uint16_t kVkF1 = 0x70;
constexpr int kFunctionKeys = 24;
// A stored pair with any flag bit outside these four cannot be read back.
constexpr std::uint16_t kAllMods = kHotkeyShift | kHotkeyControl | kHotkeyAlt | kHotkeyExt;

}  // namespace

std::optional<StoredHotkey> StoredHotkeyFromKeys(QKeyCombination keys) {
    const Qt::KeyboardModifiers mods = keys.keyboardModifiers();
    const bool keypad = mods.testFlag(Qt::KeypadModifier);
    const int key = keys.key();
    StoredHotkey hotkey;
    // The flags are collected before the key is known; when the key is refused they are dropped
    // with it.
    if (mods.testFlag(Qt::ShiftModifier)) hotkey.wMods |= kHotkeyShift;
    if (mods.testFlag(Qt::ControlModifier)) hotkey.wMods |= kHotkeyControl;
    if (mods.testFlag(Qt::AltModifier)) hotkey.wMods |= kHotkeyAlt;
    if (mods.testFlag(Qt::MetaModifier)) hotkey.wMods |= kHotkeyExt;

    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        // Main-block digits keep their character as the code, while keypad digits count up from
        // kVkNumpad0, so keypad 7 becomes kVkNumpad0 + 7.
        hotkey.wKey = static_cast<std::uint16_t>(keypad ? kVkNumpad0 + (key - Qt::Key_0) : key);
        return hotkey;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        // Qt's letter keys equal their upper-case character, which is also the stored code.
        hotkey.wKey = static_cast<std::uint16_t>(key);
        return hotkey;
    }
    // F1 to F24 map in order, so F3 becomes kVkF1 + 2.
    if (key >= Qt::Key_F1 && key < Qt::Key_F1 + kFunctionKeys) {
        hotkey.wKey = static_cast<std::uint16_t>(kVkF1 + (key - Qt::Key_F1));
        return hotkey;
    }
    // A keypad key without a code of its own (Home with NumLock off) takes
    // the main block's.
    std::optional<std::uint16_t> vk = Find(kKeys, key, keypad);
    if (!vk && keypad) vk = Find(kKeys, key, false);
    // kShifted applies only with Shift and off the keypad, and Shift stays in the flags:
    // Ctrl+Shift+@ becomes Control and Shift with '2'. Shift+= arrives as +, which has only a
    // keypad row in kKeys, so kShifted gives it the code of the = key's row.
    if (!vk && !keypad && mods.testFlag(Qt::ShiftModifier)) vk = Find(kShifted, key, false);
    // A key that no step found is refused.
    if (!vk) return std::nullopt;
    hotkey.wKey = *vk;
    return hotkey;
}

std::optional<QKeyCombination> KeysFromStoredHotkey(StoredHotkey hotkey) {
    // Unknown flag bits reject the whole pair rather than being dropped.
    if (hotkey.wMods & ~kAllMods) return std::nullopt;
    Qt::KeyboardModifiers mods;
    if (hotkey.wMods & kHotkeyShift) mods |= Qt::ShiftModifier;
    if (hotkey.wMods & kHotkeyControl) mods |= Qt::ControlModifier;
    if (hotkey.wMods & kHotkeyAlt) mods |= Qt::AltModifier;
    if (hotkey.wMods & kHotkeyExt) mods |= Qt::MetaModifier;

    const std::uint16_t vk = hotkey.wKey;
    // Codes equal to a digit or an upper-case letter map back to that same key.
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return QKeyCombination(mods, Qt::Key(vk));
    if (vk >= kVkNumpad0 && vk <= kVkNumpad0 + 9)
        return QKeyCombination(mods | Qt::KeypadModifier, Qt::Key(Qt::Key_0 + (vk - kVkNumpad0)));
    if (vk >= kVkF1 && vk < kVkF1 + kFunctionKeys)
        return QKeyCombination(mods, Qt::Key(Qt::Key_F1 + (vk - kVkF1)));
    // The first row with the code wins, so the code shared by Return and keypad Enter comes back
    // as Return, and keypad rows come back with the keypad flag.
    for (const KeyPair& pair : kKeys) {
        if (pair.vk == vk)
            return QKeyCombination(pair.bKeypad ? mods | Qt::KeypadModifier : mods, pair.key);
    }
    return std::nullopt;
}

StoredHotkey DefaultHotkey(int id) {
    const std::uint16_t mods = kHotkeyControl | kHotkeyShift;
    switch (id) {
        case 1:
            return {mods, 'M'};
        case 2:
            return {mods, 'N'};
        default:
            // Any id other than 1 and 2 gets R.
            return {mods, 'R'};
    }
}
