#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>
#include <map>
#include <memory>

namespace wexo {

// Modifier flags of a registration (the converted form of the stored
// hotkey flags).
inline constexpr std::uint16_t kModAlt = 1;
inline constexpr std::uint16_t kModControl = 2;
inline constexpr std::uint16_t kModShift = 4;
inline constexpr std::uint16_t kModWin = 8;

// The ids of the three hotkeys.
inline constexpr int kHotkeyOpen = 1;
inline constexpr int kHotkeyQuickAdd = 2;
inline constexpr int kHotkeySync = 3;

// The stored pair (hotkey-control modifier flags, virtual-key code) as a
// registration: 0 in either gives the id's default (Ctrl+Shift+M, N, R);
// Shift and Alt swap places, Control stays, the extended flag becomes Win.
struct HotkeyChoice {
    std::uint16_t nMods = 0;
    std::uint16_t nKey = 0;
};
HotkeyChoice RegistrationOf(int id, std::uint16_t storedMods, std::uint16_t storedKey);

// Keys that work in the whole session, wherever the focus is: an X11 key
// grab on the root window (with the NumLock and CapsLock variants), on
// Wayland the desktop portal's global shortcuts where it offers them, or
// nothing where neither is possible, which Available() tells.
class PortalShortcuts;

class GlobalHotkeys : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit GlobalHotkeys(QObject* parent = nullptr);
    ~GlobalHotkeys() override;

    bool Available() const;
    // False when the key cannot be had (taken by another program, no
    // keycode for it, no grab possible).
    bool Register(int id, std::uint16_t mods, std::uint16_t virtualKey);
    bool Unregister(int id);
    bool IsRegistered(int id) const { return m_grabs.count(id) > 0; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void activated(int id);

private:
    struct Grab {
        std::uint8_t nKeycode = 0;
        std::uint16_t nMask = 0;
    };
    struct X11;
    std::unique_ptr<X11> m_x;
    PortalShortcuts* m_pPortal = nullptr;
    std::map<int, Grab> m_grabs;
    std::uint32_t m_nLastReleaseTime = 0;
};

// The X keysym of a virtual-key code (letters, digits, function keys, the
// keys of the numeric pad and the common others); 0 when there is none.
std::uint32_t KeysymOfVirtualKey(std::uint16_t virtualKey);

}  // namespace wexo
