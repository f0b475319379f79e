#pragma once

#include <cstdint>

#include "setup/hotkey_mapping.h"
#include "uikit/wx_dialog.h"

class CLeftSetupPanel;
class CSetupGenerelPanel;
class CSetupNetSetting;
class CSetupPanel;
class CSetupShortcutPanel;
class CSetupSyncPanel;
class CWxBitmapButton;

// What the settings dialog asks of the main window. Called on the user
// interface thread while the dialog runs.
class SetupHost {
public:
    virtual ~SetupHost() = default;
    // Registers global hotkey `id` (1 open the window, 2 quick add, 3 sync)
    // anew with a stored pair whose key and modifiers are both set:
    // unregisters the id when it is registered, then registers the pair.
    // True when the pair is registered now.
    virtual bool RegisterHotkey(int id, StoredHotkey hotkey) = 0;
    // Whether this desktop lets the program grab global keys at all.
    virtual bool CanGrabGlobalKeys() const = 0;
    // The new auto-sync interval (0: never); the main window's next clock
    // tick uses it, and its status line is brought up to date.
    virtual void SetSyncMinutes(std::uint16_t minutes) = 0;
};

// The settings dialog: General, Shortcuts, Sync frequency and Network, one
// panel shown at a time. OK (the button only; Enter does nothing) stores the
// choices and applies what can be applied now; Cancel, Escape and the close
// button change nothing. exec() gives kWxIdOk or kWxIdCancel.
class CSetupDlg : public CWxDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 450;
    static constexpr int kHeight = 286;
    enum Page { kGeneral = 0, kShortcuts, kSync, kNetwork };

    // host may be null: nothing is registered and no interval is passed on.
    explicit CSetupDlg(SetupHost* host, QWidget* parent = nullptr);
    ~CSetupDlg() override;

    void ShowPage(int page);
    int ShownPage() const;

    CLeftSetupPanel* Navigation() const { return m_pNavigation; }
    CSetupGenerelPanel* GeneralPanel() const { return m_pGeneral; }
    CSetupShortcutPanel* ShortcutPanel() const { return m_pShortcuts; }
    CSetupSyncPanel* SyncPanel() const { return m_pSync; }
    CSetupNetSetting* NetPanel() const { return m_pNet; }
    CWxBitmapButton* OkButton() const { return m_pOk; }
    CWxBitmapButton* CancelButton() const { return m_pCancel; }

    // The OK button's work; false when the dialog stays open (the record
    // cannot be read, or the certificate file cannot).
    bool ApplySettings();

    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CSetupPanel* Panel(int page) const;

    SetupHost* m_pHost;
    CLeftSetupPanel* m_pNavigation;
    CSetupShortcutPanel* m_pShortcuts;
    CSetupGenerelPanel* m_pGeneral;
    CSetupSyncPanel* m_pSync;
    CSetupNetSetting* m_pNet;
    CWxBitmapButton* m_pOk;
    CWxBitmapButton* m_pCancel;
};
