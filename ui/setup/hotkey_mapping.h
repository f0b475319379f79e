#pragma once

#include <QKeyCombination>
#include <cstdint>
#include <optional>

// A global hotkey as the settings record keeps it: the modifier flags of
// the hotkey control (shift 1, control 2, alt 4, the Windows key 8) and a
// Windows virtual-key code.
struct StoredHotkey {
    std::uint16_t wMods = 0;
    std::uint16_t wKey = 0;

    bool operator==(const StoredHotkey&) const = default;
};

// The stored form of a key combination; none for a key that has no
// virtual-key code (such a key cannot be stored, so it is refused).
// Keypad digits and operators map to the keypad's own codes. Meta (the
// Super/Windows key) is flag 8.
std::optional<StoredHotkey> StoredHotkeyFromKeys(QKeyCombination keys);

// The key combination of a stored pair; none when the code is not known
// here or the flags hold bits beyond the four.
std::optional<QKeyCombination> KeysFromStoredHotkey(StoredHotkey hotkey);

// The pair the main window uses when a record's pair is incomplete:
// Ctrl+Shift+M (open), Ctrl+Shift+N (quick add), Ctrl+Shift+R (sync).
StoredHotkey DefaultHotkey(int id);
