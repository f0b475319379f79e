#pragma once

#include "setup/hotkey_mapping.h"
#include "setup/setup_panel.h"

class CHotkeyEdit;
class CWxStatic;
struct UserSetting;

// Shortcuts: the three global hotkeys. Where the desktop lets no program
// grab keys, the controls are off and the panel names the commands to bind
// in the desktop's own keyboard settings instead.
class CSetupShortcutPanel : public CSetupPanel {
    Q_OBJECT
public:
    // Hotkey ids: 1 open the window, 2 quick add, 3 sync.
    static constexpr int kOpenId = 1;
    static constexpr int kQuickAddId = 2;
    static constexpr int kSyncId = 3;

    explicit CSetupShortcutPanel(QWidget* parent = nullptr);

    // Shows the stored pairs, a default for an incomplete one; with no
    // record, the controls stay empty.
    void Load();
    void SetCanGrabGlobalKeys(bool can);

    CHotkeyEdit* Edit(int id) const;
    StoredHotkey Value(int id) const;
    CWxStatic* Note() const { return m_pNote; }

private:
    void ShowRefused();

    CHotkeyEdit* m_pEdits[3];
    CWxStatic* m_pNote;
    bool m_bCanGrab = true;
};
