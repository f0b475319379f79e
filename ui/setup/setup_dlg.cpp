/*
 * Builds the settings dialog: a navigation column on the left, four panels stacked in one place to
 * its right, and OK and Cancel along the bottom strip. ShowPage makes one panel visible; both the
 * constructor and the navigation's pageChosen signal go through it. OK runs ApplySettings. It
 * checks the network panel's certificate file first, then reads the stored user record and lets
 * each panel write its part into it. It passes hotkeys and the sync interval to the host when
 * there is one, and saves the record before storing a changed certificate file. Only when it
 * returns true does the dialog close with kWxIdOk.
 */
#include "setup/setup_dlg.h"

#include <QKeyEvent>
#include <QPainter>

#include "lang/language_table.h"
#include "reminder/dialog_parts.h"
#include "settings/autostart.h"
#include "settings/user_setting.h"
#include "setup/general_panel.h"
#include "setup/left_setup_panel.h"
#include "setup/net_setting_panel.h"
#include "setup/shortcut_panel.h"
#include "setup/sync_panel.h"
#include "uikit/wx_bitmap_button.h"
#include "uikit/wx_pictures.h"

namespace {

// Height in pixels of the picture stretched across the foot of the dialog; with kHeight 286 it
// covers y 256 to 285, behind OK and Cancel at y 261.
constexpr int kBottomStrip = 30;

}  // namespace

CSetupDlg::CSetupDlg(SetupHost* host, QWidget* parent) : CWxDialog(parent), m_pHost(host) {
    SetTitle(QString::fromUtf8(wexo::lpWxSetting), 18, 500);
    SetTitleButtons(CWxTitleBar::FlagClose);
    setFixedSize(kWidth, kHeight);

    m_pNavigation = new CLeftSetupPanel(this);
    m_pNavigation->move(1, CWxTitleBar::kHeight);
    connect(m_pNavigation, &CLeftSetupPanel::pageChosen, this, &CSetupDlg::ShowPage);

    m_pShortcuts = new CSetupShortcutPanel(this);
    m_pGeneral = new CSetupGenerelPanel(this);
    m_pSync = new CSetupSyncPanel(this);
    m_pNet = new CSetupNetSetting(true, this);
    // All four panels share one spot, x 129 right of the navigation column and just below the
    // title bar; ShowPage hides all but one of them.
    for (CSetupPanel* panel :
         {static_cast<CSetupPanel*>(m_pShortcuts), static_cast<CSetupPanel*>(m_pGeneral),
          static_cast<CSetupPanel*>(m_pSync), static_cast<CSetupPanel*>(m_pNet)})
        panel->move(129, CWxTitleBar::kHeight);
    // With no host the hotkey edits stay enabled, since there is nothing to ask whether keys can
    // be grabbed.
    m_pShortcuts->SetCanGrabGlobalKeys(!host || host->CanGrabGlobalKeys());

    m_pOk = MakeDialogButton(this, QString::fromUtf8(wexo::lpWxOK));
    m_pOk->move(317, 261);
    m_pCancel = MakeDialogButton(this, QString::fromUtf8(wexo::lpWxCancel));
    m_pCancel->move(383, 261);
    // When ApplySettings returns false the dialog stays open, e.g. on the network page it switched
    // to for a bad certificate file.
    connect(m_pOk, &QAbstractButton::clicked, this, [this] {
        if (ApplySettings()) done(kWxIdOk);
    });
    connect(m_pCancel, &QAbstractButton::clicked, this, &CSetupDlg::reject);
    // Starting on General also sets the panels' visibility and the tab order before any pageChosen
    // arrives.
    ShowPage(kGeneral);
}

CSetupDlg::~CSetupDlg() = default;

// Every page other than the first three gives the network panel, so callers must keep page within
// kGeneral..kNetwork, as ShowPage does.
CSetupPanel* CSetupDlg::Panel(int page) const {
    switch (page) {
        case kGeneral:
            return m_pGeneral;
        case kShortcuts:
            return m_pShortcuts;
        case kSync:
            return m_pSync;
        default:
            return m_pNet;
    }
}

void CSetupDlg::ShowPage(int page) {
    // Out-of-range pages are ignored rather than mapped to the network panel by Panel.
    if (page < kGeneral || page > kNetwork) return;
    m_pNavigation->Select(page);
    for (int i = kGeneral; i <= kNetwork; ++i) Panel(i)->setVisible(i == page);
    // Tab runs through the column, the shown panel, then OK and Cancel.
    setTabOrder(m_pNavigation->PageButton(CLeftSetupPanel::kPages - 1), Panel(page));
    // The tab chain is rebuilt on each switch, since the panel in it changes.
    setTabOrder(Panel(page), m_pOk);
    setTabOrder(m_pOk, m_pCancel);
}

int CSetupDlg::ShownPage() const {
    return m_pNavigation->Selected();
}

bool CSetupDlg::ApplySettings() {
    // Checked before the record is read or anything is stored, so a bad certificate file leaves
    // every setting as it was.
    if (!m_pNet->CheckCaFile()) {
        ShowPage(kNetwork);
        return false;
    }
    UserSetting record;
    // A record that cannot be read keeps the dialog open and stores nothing; panels only write
    // their own fields into the loaded record, so the rest is saved as it was read.
    if (!LoadUserSetting(record)) return false;

    // Pairs each hotkey id with the record's modifier and key fields through member pointers, so
    // one loop both registers and records all three.
    struct Hotkey {
        int id;
        std::uint16_t UserSetting::*mods;
        std::uint16_t UserSetting::*key;
    };
    const Hotkey hotkeys[] = {
        {CSetupShortcutPanel::kQuickAddId, &UserSetting::wQuickAddMods, &UserSetting::wQuickAddKey},
        {CSetupShortcutPanel::kOpenId, &UserSetting::wOpenMods, &UserSetting::wOpenKey},
        {CSetupShortcutPanel::kSyncId, &UserSetting::wSyncMods, &UserSetting::wSyncKey},
    };
    for (const Hotkey& hotkey : hotkeys) {
        const StoredHotkey value = m_pShortcuts->Value(hotkey.id);
        // Only a complete pair is registered, and only with a host; any pair, even with modifiers
        // 0, is still written to the record as it stands.
        if (value.wMods != 0 && value.wKey != 0 && m_pHost)
            m_pHost->RegisterHotkey(hotkey.id, value);
        record.*hotkey.mods = value.wMods;
        record.*hotkey.key = value.wKey;
    }

    // bAutoStart is read two lines below, after the general panel has written into the record.
    m_pGeneral->Store(record);
    m_pGeneral->StoreQuickAddParsing();
    SetAutoStart(record.bAutoStart != 0);
    record.wSyncMinutes = m_pSync->Minutes();
    m_pNet->StoreNetSettings(record);
    if (m_pHost) m_pHost->SetSyncMinutes(record.wSyncMinutes);
    // Stored whether or not a hotkey could be registered: where none can
    // be, the other choices would otherwise be lost at every start.
    SaveUserSetting(record);
    // The certificate file is stored after the record and only when the network panel reports it
    // changed.
    if (m_pNet->CaFileChanged()) m_pNet->StoreCaFile();
    return true;
}

void CSetupDlg::reject() {
    done(kWxIdCancel);
}

void CSetupDlg::keyPressEvent(QKeyEvent* event) {
    // Only the OK button saves; Enter does nothing here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter clicks whichever kit button has focus, so it saves only when OK itself is focused
        // and cancels on Cancel.
        if (auto* button = qobject_cast<CWxBitmapButton*>(focusWidget())) button->click();
        return;
    }
    CWxDialog::keyPressEvent(event);
}

// Layered in order: background, bottom strip, then the title bar and the frame over them.
void CSetupDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintBackground(painter);
    WxDrawStretched(painter, QStringLiteral("dialog-bottom"),
                    QRect(0, height() - kBottomStrip, width(), kBottomStrip));
    PaintTitleBar(painter);
    PaintFrame(painter);
}
