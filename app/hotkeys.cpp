/*
 * Provides global keyboard shortcuts. On X11 it grabs keys on the root window through xcb and
 * watches native events for a matching press; without an X11 connection on Wayland it relies on
 * PortalShortcuts and forwards its activations only for ids IsRegistered reports; anywhere else it
 * offers nothing. RegistrationOf turns a stored hotkey into kMod bits, KeysymOfVirtualKey maps its
 * key code to an X keysym, and Register turns both into a keycode and X modifier mask. The
 * id-to-grab map m_grabs is shared by Register, Unregister, the destructor and the event filter.
 */
#include "hotkeys.h"

#include <QtGui/qguiapplication_platform.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <QGuiApplication>

#include "lang/language_table.h"
#include "portal_shortcuts.h"
#include "settings/user_setting.h"

namespace wexo {

// An unset hotkey, with either half 0, gets Ctrl+Shift with the default key of its id: id 2
// becomes Ctrl+Shift+N, and ids outside 1 to 3 get key 0. Otherwise the stored Shift, Alt and Ext
// bits become kModShift, kModAlt and kModWin, and any other bits pass through.
HotkeyChoice RegistrationOf(int id, std::uint16_t storedMods, std::uint16_t storedKey) {
    if (storedMods == 0 || storedKey == 0) {
        static constexpr std::uint16_t kDefaults[] = {0, 'M', 'N', 'R'};
        return {static_cast<std::uint16_t>(kModControl | kModShift),
                id >= 1 && id <= 3 ? kDefaults[id] : std::uint16_t{0}};
    }
    std::uint16_t mods = storedMods & ~(kHotkeyShift | kHotkeyAlt | kHotkeyExt);
    if (storedMods & kHotkeyShift) mods |= kModShift;
    if (storedMods & kHotkeyAlt) mods |= kModAlt;
    if (storedMods & kHotkeyExt) mods |= kModWin;
    return {mods, storedKey};
}

// Digits and capital letters share their codes with the keysyms. 0x70 to 0x87 are 24 codes for F1
// to F24, so 0x72 gives XK_F1 + 2, F3. A 0 result makes Register fail.
std::uint32_t KeysymOfVirtualKey(std::uint16_t vk) {
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return vk;  // XK_0.., XK_A..
    if (vk >= 0x70 && vk <= 0x87) return XK_F1 + (vk - 0x70);             // F1 .. F24
    if (vk >= 0x60 && vk <= 0x69) return XK_KP_0 + (vk - 0x60);           // numeric pad
    switch (vk) {
        case 0x08:
            return XK_BackSpace;
        case 0x09:
            return XK_Tab;
        case 0x0D:
            return XK_Return;
        case 0x13:
            return XK_Pause;
        case 0x1B:
            return XK_Escape;
        case 0x20:
            return XK_space;
        case 0x21:
            return XK_Prior;
        case 0x22:
            return XK_Next;
        case 0x23:
            return XK_End;
        case 0x24:
            return XK_Home;
        case 0x25:
            return XK_Left;
        case 0x26:
            return XK_Up;
        case 0x27:
            return XK_Right;
        case 0x28:
            return XK_Down;
        case 0x2D:
            return XK_Insert;
        case 0x2E:
            return XK_Delete;
        case 0x6A:
            return XK_KP_Multiply;
        case 0x6B:
            return XK_KP_Add;
        case 0x6D:
            return XK_KP_Subtract;
        case 0x6E:
            return XK_KP_Decimal;
        case 0x6F:
            return XK_KP_Divide;
        case 0xBA:
            return XK_semicolon;
        case 0xBB:
            return XK_equal;
        case 0xBC:
            return XK_comma;
        case 0xBD:
            return XK_minus;
        case 0xBE:
            return XK_period;
        case 0xBF:
            return XK_slash;
        case 0xC0:
            return XK_grave;
        case 0xDB:
            return XK_bracketleft;
        case 0xDC:
            return XK_backslash;
        case 0xDD:
            return XK_bracketright;
        case 0xDE:
            return XK_apostrophe;
        default:
            return 0;
    }
}

struct GlobalHotkeys::X11 {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_key_symbols_t* symbols = nullptr;
    std::uint16_t numLock = 0;

    ~X11() {
        if (symbols) xcb_key_symbols_free(symbols);
    }

    // The modifier bit the NumLock key sets, from the server's mapping.
    void FindNumLock() {
        // The mapping lists keycodes_per_modifier keycodes for each of the 8 modifiers; numLock
        // takes the bit of a modifier that holds a NumLock keycode and stays 0 when none does.
        xcb_get_modifier_mapping_reply_t* mapping = xcb_get_modifier_mapping_reply(
            connection, xcb_get_modifier_mapping(connection), nullptr);
        if (!mapping) return;
        xcb_keycode_t* numLockCodes = xcb_key_symbols_get_keycode(symbols, XK_Num_Lock);
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping);
        const int perModifier = mapping->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8 && numLockCodes; ++modifier)
            for (int i = 0; i < perModifier; ++i)
                for (xcb_keycode_t* code = numLockCodes; *code; ++code)
                    if (codes[modifier * perModifier + i] == *code)
                        numLock = static_cast<std::uint16_t>(1 << modifier);
        free(numLockCodes);
        free(mapping);
    }

    // The four lock variants of a modifier mask.
    std::vector<std::uint16_t> Variants(std::uint16_t mask) const {
        // Without a NumLock bit only the plain and CapsLock masks are grabbed, two variants
        // instead of four.
        std::vector<std::uint16_t> masks{mask,
                                         static_cast<std::uint16_t>(mask | XCB_MOD_MASK_LOCK)};
        if (numLock) {
            masks.push_back(static_cast<std::uint16_t>(mask | numLock));
            masks.push_back(static_cast<std::uint16_t>(mask | numLock | XCB_MOD_MASK_LOCK));
        }
        return masks;
    }
};

GlobalHotkeys::GlobalHotkeys(QObject* parent) : QObject(parent) {
    auto* native =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = native ? native->connection() : nullptr;
    if (!connection) {
        // Not on X11: on Wayland the portal may offer global shortcuts.
        if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
            m_pPortal = new PortalShortcuts(this);
            connect(m_pPortal, &PortalShortcuts::activated, this, [this](int id) {
                if (IsRegistered(id)) emit activated(id);
            });
        }
        return;
    }
    m_x = std::make_unique<X11>();
    m_x->connection = connection;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup);
    // The first screen's root window; 0 leaves Available false, so every Register fails.
    m_x->root = screen.data ? screen.data->root : 0;
    m_x->symbols = xcb_key_symbols_alloc(connection);
    m_x->FindNumLock();
    // The native event filter is installed only on the X11 path; the portal path reports through
    // its signal.
    qApp->installNativeEventFilter(this);
}

GlobalHotkeys::~GlobalHotkeys() {
    if (!m_x) return;
    // A successful Unregister erases the entry itself; a failed one is erased here, so the loop
    // always ends.
    while (!m_grabs.empty())
        if (!Unregister(m_grabs.begin()->first)) m_grabs.erase(m_grabs.begin());
    if (qApp) qApp->removeNativeEventFilter(this);
}

bool GlobalHotkeys::Available() const {
    return m_x && m_x->root != 0;
}

bool GlobalHotkeys::Register(int id, std::uint16_t mods, std::uint16_t virtualKey) {
    if (!Available()) return false;
    // Registering an id again releases its old grab first.
    if (IsRegistered(id) && !Unregister(id)) return false;
    const std::uint32_t keysym = KeysymOfVirtualKey(virtualKey);
    if (!keysym) return false;
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_x->symbols, keysym);
    // A keysym with no key on the current keyboard cannot be grabbed.
    if (!codes || !codes[0]) {
        free(codes);
        return false;
    }
    // Only the first keycode for the keysym is grabbed.
    const xcb_keycode_t keycode = codes[0];
    free(codes);
    std::uint16_t mask = 0;
    if (mods & kModShift) mask |= XCB_MOD_MASK_SHIFT;
    if (mods & kModControl) mask |= XCB_MOD_MASK_CONTROL;
    // Alt is grabbed as Mod1 and the Windows key as Mod4.
    if (mods & kModAlt) mask |= XCB_MOD_MASK_1;
    if (mods & kModWin) mask |= XCB_MOD_MASK_4;
    // All four lock variants or none: a key taken by another program fails
    // with BadAccess, and whatever was grabbed is let go again.
    std::vector<std::uint16_t> grabbed;
    for (std::uint16_t variant : m_x->Variants(mask)) {
        xcb_generic_error_t* error = xcb_request_check(
            m_x->connection, xcb_grab_key_checked(m_x->connection, 1, m_x->root, variant, keycode,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (error) {
            free(error);
            for (std::uint16_t done : grabbed)
                xcb_ungrab_key(m_x->connection, keycode, m_x->root, done);
            xcb_flush(m_x->connection);
            return false;
        }
        grabbed.push_back(variant);
    }
    xcb_flush(m_x->connection);
    // The stored mask has no lock bits; the event filter strips them from a press before it
    // compares.
    m_grabs[id] = Grab{keycode, mask};
    return true;
}

bool GlobalHotkeys::Unregister(int id) {
    auto it = m_grabs.find(id);
    if (it == m_grabs.end()) return false;
    // With the portal, Unregister only drops the entry from m_grabs.
    if (m_pPortal) {
        // The portal keeps the binding for the session; presses of an id
        // no longer registered are not reported.
        m_grabs.erase(it);
        return true;
    }
    if (!m_x) return false;
    for (std::uint16_t variant : m_x->Variants(it->second.nMask))
        xcb_ungrab_key(m_x->connection, it->second.nKeycode, m_x->root, variant);
    xcb_flush(m_x->connection);
    m_grabs.erase(it);
    return true;
}

bool GlobalHotkeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // Returning false lets Qt go on with the event as usual.
    if (eventType != "xcb_generic_event_t" || !m_x) return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The high bit marks an event sent by another client; clearing it lets such presses match too.
    const std::uint8_t type = event->response_type & ~0x80;
    if (type == XCB_KEY_RELEASE) {
        // Remembered so a press at the same time can be told apart as auto-repeat.
        m_nLastReleaseTime = reinterpret_cast<xcb_key_release_event_t*>(event)->time;
        return false;
    }
    if (type != XCB_KEY_PRESS) return false;
    auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    // Auto-repeat comes as a release and a press at the same server time.
    if (press->time == m_nLastReleaseTime) return false;
    // Lock bits are removed and only Shift, Control, Mod1 and Mod4 kept: Ctrl+Shift with CapsLock
    // on gives Shift|Control, the mask Register stored.
    const std::uint16_t state =
        press->state & ~(XCB_MOD_MASK_LOCK | m_x->numLock) &
        (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
    for (const auto& [id, grab] : m_grabs) {
        if (grab.nKeycode == press->detail && grab.nMask == state) {
            emit activated(id);
            // Returning true consumes the press so Qt does not deliver it further.
            return true;
        }
    }
    return false;
}

}  // namespace wexo
