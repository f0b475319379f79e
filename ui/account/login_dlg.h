#pragma once

#include <QStringList>

#include "base/result.h"

#include "uikit/wx_dialog.h"

namespace wexo {
class Session;
}

class CButtonHtmlLinkCtrl;
class CSetupNetSetting;
class CWxBitmapButton;
class CWxEdit;
class CWxStatic;
class QCheckBox;

// The login dialog. At start it checks an account against the service and
// makes it the session's; as the re-login prompt (the service rejected the
// stored password) only the password can be changed, and nothing is
// checked. exec() gives kWxIdOk after a login, kWxIdCancel when closed
// otherwise (Escape, the close button). Enter logs in.
class CLoginDlg : public CWxDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 462;
    static constexpr int kHeight = 267;
    // How much the network panel adds.
    static constexpr int kNetHeight = 160;

    CLoginDlg(wexo::Session& session, bool relogin, QWidget* owner = nullptr);
    ~CLoginDlg() override;

    bool ReloginMode() const { return m_bReloginMode; }
    // The local data of the previous account was wiped by this login.
    bool ResetDone() const { return m_bResetDone; }

    CWxEdit* AccountEdit() const { return m_pAccount; }
    CWxEdit* PasswordEdit() const { return m_pPassword; }
    QCheckBox* AutoLoginBox() const { return m_pAutoLogin; }
    // Null in re-login mode.
    QCheckBox* NetToggle() const { return m_pNetToggle; }
    CSetupNetSetting* NetPanel() const { return m_pNetPanel; }
    CButtonHtmlLinkCtrl* ForgotLink() const { return m_pForgot; }
    CButtonHtmlLinkCtrl* RegisterLink() const { return m_pRegister; }
    CWxBitmapButton* LoginButton() const { return m_pLogin; }
    // The extra line above the fields (why auto login is off).
    CWxStatic* InfoText() const { return m_pInfo; }

    // The login (the button and Enter).
    void OnLogin();
    void ShowNetPanel(bool shown);

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnAutoLoginToggled(bool checked);
    void SetInfo(const QString& text);

    wexo::Session& m_session;
    bool m_bReloginMode;
    bool m_bResetDone = false;
    CWxStatic* m_pInfo;
    CWxEdit* m_pAccount;
    CWxEdit* m_pPassword;
    QCheckBox* m_pAutoLogin;
    QCheckBox* m_pNetToggle = nullptr;
    CSetupNetSetting* m_pNetPanel = nullptr;
    CButtonHtmlLinkCtrl* m_pForgot;
    CButtonHtmlLinkCtrl* m_pRegister;
    CWxBitmapButton* m_pLogin;
};

// The re-login prompt, modal over the owner: true when the user gave a
// password (it is the session's now), false when cancelled. Call it on the
// user interface thread.
bool RunReloginPrompt(wexo::Session& session, QWidget* owner);

// The sentence that says why auto login is off, for a secret store result.
QString SecretStoreMessage(WxResult code);
