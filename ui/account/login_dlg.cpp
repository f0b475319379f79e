/*
 * Builds and runs the login dialog. The constructor lays out every widget at fixed pixel positions
 * and picks either the first-login layout or the re-login layout. Ticking auto login queries the
 * secret store at once. OnLogin gathers the fields and the network panel into one request for
 * wexo::Login. The login button, and Enter unless a link has focus, both reach OnLogin; the dialog
 * closes with kWxIdOk only on a Done outcome and otherwise stays open with a warning. The network
 * panel exists only outside re-login mode and, while shown, grows the fixed height by kNetHeight.
 */
#include "account/login_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QUrl>

#include "lang/language_table.h"
#include "reminder/dialog_parts.h"
#include "reminder/reminder_text_dlg.h"
#include "session/account.h"
#include "settings/secret_store.h"
#include "settings/session_account.h"
#include "settings/user_setting.h"
#include "setup/net_setting_panel.h"
#include "uikit/button_html_link.h"
#include "uikit/wx_bitmap_button.h"
#include "uikit/wx_colors.h"
#include "uikit/wx_edit.h"
#include "uikit/wx_static.h"

namespace {

const QColor kLabelColor = WxColorRef(0x5F5E5C);
const QColor kForgotColor = WxColorRef(0xA7A7A7);
const QColor kRegisterColor = WxColorRef(0xE4B25A);
const QColor kInfoColor(192, 57, 43);

// Turns a UTF-8 language-table entry into a QString; the key is the text itself and nothing is
// looked up.
QString Text(const char* key) {
    return QString::fromUtf8(key);
}

void ShowWarning(const QString& text) {
    WxMessageBox(nullptr, text, QStringLiteral("Warning"), WxMessageKind::Warning);
}

// Opens the page that wexo::ServiceUrl builds from the site and path, through the system's URL
// handler.
void OpenPage(const std::string& site, const char* path) {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(wexo::ServiceUrl(site, path))));
}

// Works on a copy of base, so the caller's font is left unchanged.
QFont PixelFont(const QFont& base, int height, QFont::Weight weight) {
    QFont font = base;
    font.setPixelSize(height);
    font.setWeight(weight);
    return font;
}

}  // namespace

// Any other code falls to the generic failure sentence; both callers here pass a status only after
// Ok() was false.
QString SecretStoreMessage(WxResult code) {
    if (code == WX_E_SECRET_UNAVAILABLE) return Text(wexo::lpWxSecretUnavailable);
    if (code == WX_E_SECRET_LOCKED) return Text(wexo::lpWxSecretLocked);
    return Text(wexo::lpWxSecretFailed);
}

CLoginDlg::CLoginDlg(wexo::Session& session, bool relogin, QWidget* owner)
    : CWxDialog(owner), m_session(session), m_bReloginMode(relogin) {
    SetTitle(QStringLiteral("Wexo"), 14, 700);
    SetTitleButtons(CWxTitleBar::FlagClose);
    // Fixed at the base size; afterwards only ShowNetPanel changes it.
    setFixedSize(kWidth, kHeight);

    const QFont labelFont = PixelFont(font(), 13, QFont::Medium);
    const QFont editFont = PixelFont(font(), 14, QFont::Bold);

    // Starts empty; SetInfo fills it, wrapped to its 420-pixel width.
    m_pInfo = MakeStatic(this, QString(), 12, 400, kInfoColor);
    m_pInfo->setGeometry(25, 29, 420, 33);

    // Each label ends at x 131, where the edits begin, so the right padding of 6 leaves a gap
    // before the edit frame.
    auto label = [this](const char* key, const QRect& rect) {
        CWxStatic* text = MakeStatic(this, Text(key), 13, 500, kLabelColor);
        WxStaticStyle style = text->Style();
        style.nAlign = WxStaticStyle::BottomRight;
        style.nPadRight = 6;
        style.nPadBottom = 3;
        text->SetStyle(style);
        text->setGeometry(rect);
    };
    // Beside the fields, their text on the fields' text line.
    label(wexo::lpWxUsernameEmail, QRect(10, 63, 121, 24));
    label(wexo::lpWxPassword, QRect(10, 107, 121, 24));

    auto edit = [this, &editFont](const char* name, const QRect& rect) {
        auto* field = new CWxEdit(this);
        field->SetBorder(CWxEdit::Border::Frame);
        field->setFont(editFont);
        field->setGeometry(rect);
        field->setAccessibleName(Text(name));
        return field;
    };
    m_pAccount = edit(wexo::lpWxUsernameEmail, QRect(131, 63, 200, 24));
    m_pPassword = edit(wexo::lpWxPassword, QRect(131, 107, 200, 24));
    m_pPassword->setEchoMode(QLineEdit::Password);
    // Prefilled with the session's stored account; whether this is empty decides the initial focus
    // below.
    m_pAccount->setText(QString::fromStdString(GetSessionAccount()));

    m_pForgot = new CButtonHtmlLinkCtrl(this);
    m_pForgot->setText(Text(wexo::lpWxForgotPassword));
    m_pForgot->setAccessibleName(m_pForgot->text());
    m_pForgot->SetTextHeight(13);
    m_pForgot->SetUnderlineOnHover(true);
    m_pForgot->SetBackgroundColor(WxColor::DialogBackground());
    ShowFocusAsHighlight(m_pForgot, kForgotColor);
    m_pForgot->setGeometry(131, 140, 200, 22);
    // The site is read from the session's addresses at click time, not when the dialog is built.
    connect(m_pForgot, &QAbstractButton::clicked, this,
            [this] { OpenPage(m_session.Addresses().sAccountSite, "/forget_password"); });

    m_pAutoLogin = new QCheckBox(Text(wexo::lpWxAutologin), this);
    m_pAutoLogin->setFont(labelFont);
    QPalette palette = m_pAutoLogin->palette();
    palette.setColor(QPalette::WindowText, QColor(128, 128, 128));
    m_pAutoLogin->setPalette(palette);
    m_pAutoLogin->setGeometry(131, 168, 200, std::max(22, m_pAutoLogin->sizeHint().height()));
    // Connected before the re-login branch calls setChecked, so that call also reaches
    // OnAutoLoginToggled, which returns at once in re-login mode.
    connect(m_pAutoLogin, &QCheckBox::toggled, this, &CLoginDlg::OnAutoLoginToggled);

    m_pLogin = new CWxBitmapButton(this);
    m_pLogin->SetFace(QStringLiteral("login-button"), 90, 30);
    m_pLogin->SizeToFace();
    m_pLogin->move(131, 206);
    m_pLogin->setText(Text(wexo::lpWxLoginButton));
    m_pLogin->setAccessibleName(m_pLogin->text());
    m_pLogin->SetCentered(true);
    m_pLogin->SetTextFont(14, true);
    m_pLogin->SetTextColors(Qt::white, Qt::white);
    m_pLogin->SetBackgroundColor(WxColor::DialogBackground());
    ShowFocusAsHighlight(m_pLogin);
    connect(m_pLogin, &QAbstractButton::clicked, this, &CLoginDlg::OnLogin);

    m_pRegister = new CButtonHtmlLinkCtrl(this);
    m_pRegister->setText(Text(wexo::lpWxGetAccount));
    m_pRegister->setAccessibleName(m_pRegister->text());
    m_pRegister->SetTextHeight(13);
    m_pRegister->SetBold(true);
    m_pRegister->SetBackgroundColor(WxColor::DialogBackground());
    ShowFocusAsHighlight(m_pRegister, kRegisterColor);
    m_pRegister->setGeometry(316, 220, 140, 18);
    connect(m_pRegister, &QAbstractButton::clicked, this,
            [this] { OpenPage(m_session.Addresses().sAccountSite, "/register"); });

    // Created in Tab order: the fields, the forgotten password, auto login,
    // the login button, the registration link, the network panel.
    if (!m_bReloginMode) {
        m_pNetToggle = new QCheckBox(Text(wexo::lpWxNetSetting), this);
        m_pNetToggle->setFont(labelFont);
        m_pNetToggle->setPalette(palette);
        m_pNetToggle->setGeometry(20, 206, 108, 30);
        connect(m_pNetToggle, &QCheckBox::toggled, this, &CLoginDlg::ShowNetPanel);
        // Created hidden; it appears only through ShowNetPanel, which also grows the dialog to
        // make room for it.
        m_pNetPanel = new CSetupNetSetting(false, this);
        m_pNetPanel->SetEdgeLine(false);
        m_pNetPanel->hide();
    } else {
        // Re-login keeps the stored auto-login choice and the account, and leaves only the
        // password editable; the info line switches to the label colour because it now holds a
        // notice rather than an error.
        UserSetting record;
        LoadUserSetting(record);
        m_pAutoLogin->setChecked(record.bAutoLogin != 0);
        m_pAccount->setEnabled(false);
        WxStaticStyle style = m_pInfo->Style();
        style.crText = kLabelColor;
        m_pInfo->SetStyle(style);
        SetInfo(Text(wexo::lpWxReloginInfo));
        m_pRegister->hide();
        m_pForgot->hide();
        m_pAutoLogin->hide();
    }
    // The password gets focus when the account is already known or locked; otherwise the account
    // field does.
    if (m_bReloginMode || !m_pAccount->text().isEmpty())
        m_pPassword->setFocus();
    else
        m_pAccount->setFocus();
}

CLoginDlg::~CLoginDlg() = default;

void CLoginDlg::SetInfo(const QString& text) {
    // Wrapped with the label's own font and width; the accessible name gets the unwrapped text.
    m_pInfo->SetText(WrapText(text, StaticFont(*m_pInfo), m_pInfo->width()));
    m_pInfo->setAccessibleName(text);
}

void CLoginDlg::OnAutoLoginToggled(bool checked) {
    // Only ticking is checked; unticking returns at once, including the setChecked(false) below
    // that re-enters here.
    if (!checked || m_bReloginMode) return;
    bool stored = false;
    const wexo::SecretStatus status =
        wexo::ActiveSecretStore().Contains(m_pAccount->text().toStdString(), stored);
    // Only the returned status decides, not whether the account already has a stored secret;
    // success clears any earlier message.
    if (status.Ok()) {
        SetInfo(QString());
        return;
    }
    SetInfo(SecretStoreMessage(status.code));
    m_pAutoLogin->setChecked(false);
}

void CLoginDlg::ShowNetPanel(bool shown) {
    // Null in re-login mode, so nothing happens there.
    if (!m_pNetPanel) return;
    // Keeps the toggle in step when this is called directly; setChecked emits toggled, which
    // re-enters here and does the resize, and the check below then ends the outer call.
    if (m_pNetToggle->isChecked() != shown) m_pNetToggle->setChecked(shown);
    if (shown == m_pNetPanel->isVisible() && shown == (height() > kHeight)) return;
    const int bottom = kHeight;
    setFixedSize(kWidth, shown ? kHeight + kNetHeight : kHeight);
    // Placed just under the base height: y 267, width 410, height 158, inside the 160 pixels
    // added.
    m_pNetPanel->setGeometry(50, bottom, kWidth - 52, kNetHeight - 2);
    m_pNetPanel->setVisible(shown);
}

void CLoginDlg::OnLogin() {
    wexo::LoginRequest request;
    request.sAccount = m_pAccount->text().toStdString();
    request.sPassword = m_pPassword->text().toStdString();
    request.bAutoLogin = m_pAutoLogin->isChecked();
    request.bRelogin = m_bReloginMode;
    bool proxyIncomplete = false;
    // TakeControls reads the panel's fields into its members; when it refuses, the login still
    // goes ahead without connection settings and the proxy notice follows.
    if (m_pNetPanel) {
        if (m_pNetPanel->TakeControls()) {
            request.connection = wexo::ConnectionSettings{
                m_pNetPanel->m_nProxyMode, m_pNetPanel->m_strProxyHost.toStdString(),
                m_pNetPanel->m_strProxyPort.toStdString()};
        } else {
            proxyIncomplete = true;
        }
    }
    // A callback for wexo::Login; it returns true only when OK is pressed in the removal prompt.
    request.confirmWipe = [] {
        return WxMessageBox(nullptr, Text(wexo::lpWxRemoveDataPrompt), QStringLiteral("Warning"),
                            WxMessageKind::Confirm) == kWxIdOk;
    };

    // Login runs synchronously on this thread, so the wait cursor covers the whole call and is
    // restored before any message box.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const wexo::LoginResult result = wexo::Login(m_session, request);
    QApplication::restoreOverrideCursor();

    using wexo::LoginOutcome;
    // The proxy notice is shown only for these outcomes.
    const bool reachedSettings = result.outcome == LoginOutcome::Done ||
                                 result.outcome == LoginOutcome::Rejected ||
                                 result.outcome == LoginOutcome::NoNetwork;
    if (proxyIncomplete && reachedSettings)
        WxMessageBox(nullptr, CSetupNetSetting::ProxyMessage(), QStringLiteral("Wexo"),
                     WxMessageKind::Information);
    // Kept once set, so a later failed attempt in the same dialog does not clear ResetDone.
    if (result.bResetDone) m_bResetDone = true;

    // Any outcome but Done keeps the dialog open for another try, showing the result's message
    // when there is one.
    if (result.outcome != LoginOutcome::Done) {
        if (result.message) ShowWarning(Text(result.message));
        return;
    }
    QStringList notes;
    if (result.message) notes << Text(result.message);
    // The secret store outcome matters only when auto login was asked for.
    if (request.bAutoLogin && !result.secret.Ok()) notes << SecretStoreMessage(result.secret.code);
    if (m_pNetPanel) m_pNetPanel->hide();
    // The notes are collected first and shown after done(), so the warnings appear once the dialog
    // has closed.
    done(kWxIdOk);
    for (const QString& note : notes) ShowWarning(note);
}

// Escape and the close button end with kWxIdCancel rather than QDialog's Rejected value, which is
// what callers compare exec() against.
void CLoginDlg::reject() {
    done(kWxIdCancel);
}

void CLoginDlg::keyPressEvent(QKeyEvent* event) {
    // Only a plain Return or Enter counts, with the keypad flag ignored; with any other modifier
    // the key goes to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == 0) {
        // On a focused link Enter follows the link; on any other widget, the login button
        // included, it logs in.
        if (auto* link = qobject_cast<CButtonHtmlLinkCtrl*>(focusWidget())) {
            link->click();
            return;
        }
        OnLogin();
        return;
    }
    CWxDialog::keyPressEvent(event);
}

bool RunReloginPrompt(wexo::Session& session, QWidget* owner) {
    CLoginDlg dialog(session, true, owner);
    return dialog.exec() == kWxIdOk;
}
