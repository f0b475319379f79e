/*
 * Builds the network page with three connection-mode radios and host and port fields that are
 * enabled only in proxy mode. A certificate-file row with a browse button is added when asked for.
 * Load fills the controls from the user record and, with the row, from the service settings.
 * TakeControls copies the controls into the public m_nProxyMode, m_strProxyHost and
 * m_strProxyPort, which StoreNetSettings checks and writes into a caller's record. The certificate
 * file is checked by CheckCaFile and saved on its own by StoreCaFile, which also updates the value
 * CaFileChanged compares against.
 */
#include "setup/net_setting_panel.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRadioButton>

#include "lang/language_table.h"
#include "reminder/dialog_parts.h"
#include "reminder/reminder_text_dlg.h"
#include "session/service_settings.h"
#include "settings/user_setting.h"
#include "uikit/wx_bitmap_button.h"
#include "uikit/wx_edit.h"
#include "uikit/wx_static.h"

namespace {

CWxEdit* MakeEdit(QWidget* parent, const QRect& rect, const QString& name) {
    auto* edit = new CWxEdit(parent);
    edit->SetBorder(CWxEdit::Border::Frame);
    QFont font = edit->font();
    font.setPixelSize(12);
    edit->setFont(font);
    edit->setGeometry(rect);
    // The label text is trimmed for the accessible name, so label padding does not reach screen
    // readers.
    edit->setAccessibleName(name.trimmed());
    return edit;
}

}  // namespace

const QString& CSetupNetSetting::ProxyMessage() {
    static const QString text = QStringLiteral("请输入有效的Ip地址和端口!");
    return text;
}

CSetupNetSetting::CSetupNetSetting(bool withCaFile, QWidget* parent) : CSetupPanel(parent) {
    AddHeading(QString::fromUtf8(wexo::lpWxNetSetting), QRect(20, 22, 200, 14));
    m_pModes[0] = AddRadio(QString::fromUtf8(wexo::lpWxNetSetting_Auto), QRect(28, 46, 200, 14));
    m_pModes[1] = AddRadio(QString::fromUtf8(wexo::lpWxNetSetting_Direct), QRect(28, 67, 200, 14));
    m_pModes[2] = AddRadio(QString::fromUtf8(wexo::lpWxNetSetting_Proxy), QRect(28, 89, 200, 14));
    for (int mode = 0; mode < 3; ++mode)
        connect(m_pModes[mode], &QRadioButton::clicked, this, [this, mode] { SetMode(mode); });

    const QString ip = QString::fromUtf8(wexo::lpWxNetSetting_IP);
    const QString port = QString::fromUtf8(wexo::lpWxNetSetting_Port);
    AddLabel(ip, QRect(48, 117, 30, 14));
    m_pHost = MakeEdit(this, QRect(78, 115, 100, 20), ip);
    AddLabel(port, QRect(190, 117, 38, 14));
    m_pPort = MakeEdit(this, QRect(228, 115, 50, 20), port);

    // Without the row, m_pCaFile and m_pBrowse stay null, and every certificate method tests
    // m_pCaFile first or works through CaFile, which does.
    if (withCaFile) {
        const QString caFile = QString::fromUtf8(wexo::lpWxCaFile);
        AddHeading(caFile, QRect(20, 148, 292, 14));
        m_pCaFile = MakeEdit(this, QRect(28, 168, 160, 22), caFile);
        m_pBrowse = MakeDialogButton(this, QString::fromUtf8(wexo::lpWxCaFileBrowse));
        m_pBrowse->move(196, 168);
        connect(m_pBrowse, &QAbstractButton::clicked, this, &CSetupNetSetting::BrowseCaFile);
        AddLabel(QString::fromUtf8(wexo::lpWxCaFileRestart), QRect(28, 196, 284, 14));
    }
    Load();
}

void CSetupNetSetting::Load() {
    UserSetting record;
    const bool read = LoadUserSetting(record);
    // An unreadable record gives mode 1, and a stored mode outside 0 to 2 also shows as 1, so
    // m_pModes is indexed only within range.
    m_nProxyMode = read ? record.nProxyMode : 1;
    if (m_nProxyMode < 0 || m_nProxyMode > 2) m_nProxyMode = 1;
    m_strProxyHost = QString::fromStdString(ProxyHostText(record));
    m_strProxyPort = QString::fromStdString(ProxyPortText(record));
    m_pHost->setText(m_strProxyHost);
    m_pPort->setText(m_strProxyPort);
    m_pModes[m_nProxyMode]->setChecked(true);
    // setChecked does not emit clicked, so the fields' enabled state is set here.
    SetMode(m_nProxyMode);
    if (m_pCaFile) {
        m_sStoredCaFile = QString::fromStdString(wexo::LoadServiceSettings().sExtraCaFile);
        m_pCaFile->setText(m_sStoredCaFile);
    }
}

void CSetupNetSetting::SetMode(int mode) {
    m_pHost->setEnabled(mode == 2);
    m_pPort->setEnabled(mode == 2);
}

bool CSetupNetSetting::TakeControls() {
    for (int mode = 0; mode < 3; ++mode)
        if (m_pModes[mode]->isChecked()) m_nProxyMode = mode;
    m_strProxyHost = m_pHost->text();
    m_strProxyPort = m_pPort->text();
    // Only proxy mode 2 needs both fields; modes 0 and 1 pass whatever the fields hold.
    return m_nProxyMode != 2 || (!m_strProxyHost.isEmpty() && !m_strProxyPort.isEmpty());
}

bool CSetupNetSetting::StoreNetSettings(UserSetting& record) {
    // The public members are updated even when the check fails and the record is left unchanged.
    if (!TakeControls()) {
        WxMessageBox(this, ProxyMessage(), QStringLiteral("Wexo"), WxMessageKind::Information);
        return false;
    }
    record.nProxyMode = m_nProxyMode;
    SetProxyHostText(record, m_strProxyHost.toStdString());
    SetProxyPortText(record, m_strProxyPort.toStdString());
    return true;
}

QString CSetupNetSetting::CaFile() const {
    return m_pCaFile ? m_pCaFile->text().trimmed() : QString();
}

bool CSetupNetSetting::CaFileChanged() const {
    // Always false without the row; the trimmed field is compared with the text last loaded or
    // saved.
    return m_pCaFile && CaFile() != m_sStoredCaFile;
}

bool CSetupNetSetting::CheckCaFile() {
    const QString path = CaFile();
    if (path.isEmpty()) return true;
    const QFileInfo file(path);
    // A directory, a missing file or an unreadable file fails, and the message shows the path.
    if (file.isFile() && file.isReadable()) return true;
    WxMessageBox(this, QString::asprintf(wexo::lpWxCaFileMissing, path.toUtf8().constData()),
                 QStringLiteral("Wexo"), WxMessageKind::Warning);
    return false;
}

bool CSetupNetSetting::StoreCaFile() {
    if (!m_pCaFile) return true;
    const QString path = CaFile();
    wexo::ServiceSettings settings = wexo::LoadServiceSettings();
    settings.sExtraCaFile =
        path.isEmpty() ? std::string() : QFileInfo(path).absoluteFilePath().toStdString();
    // On a failed save the stored value is kept, so CaFileChanged still reports the change.
    if (!wexo::SaveServiceSettings(settings)) return false;
    m_sStoredCaFile = QString::fromStdString(settings.sExtraCaFile);
    // The field is rewritten with the stored absolute path, so CaFileChanged is false afterwards.
    m_pCaFile->setText(m_sStoredCaFile);
    return true;
}

void CSetupNetSetting::BrowseCaFile() {
    // The file dialog opens in the current file's folder, or in the home folder when the field is
    // empty.
    const QString start = CaFile().isEmpty() ? QDir::homePath() : QFileInfo(CaFile()).path();
    const QString chosen =
        QFileDialog::getOpenFileName(this, QString::fromUtf8(wexo::lpWxCaFileTitle), start,
                                     QStringLiteral("PEM (*.pem *.crt *.cer);;* (*)"));
    // A cancelled dialog returns an empty name and leaves the field as it was.
    if (!chosen.isEmpty()) m_pCaFile->setText(chosen);
}
