#pragma once

#include <QString>

#include "setup/setup_panel.h"

class CWxBitmapButton;
class CWxEdit;
class CWxStatic;
class QRadioButton;
struct UserSetting;

// Network: how requests reach the service (the system's proxy settings, a
// direct connection, or the proxy given here) and, in the settings dialog,
// the certificate authority of a self-hosted service. The login dialog
// embeds the panel without the certificate row and without its edge line.
class CSetupNetSetting : public CSetupPanel {
    Q_OBJECT
public:
    // The fixed message when a proxy lacks its host or port.
    static const QString& ProxyMessage();

    explicit CSetupNetSetting(bool withCaFile, QWidget* parent = nullptr);

    // Reads the record (a missing one shows a direct connection with empty
    // fields) and, with the certificate row, the service settings.
    void Load();

    // Takes the controls into the record's connection fields. A proxy
    // without host or port shows the proxy message and changes nothing;
    // false then.
    bool StoreNetSettings(UserSetting& record);
    // The controls' values: false for a proxy without host or port.
    bool TakeControls();

    int m_nProxyMode = 1;
    QString m_strProxyHost;
    QString m_strProxyPort;

    QRadioButton* Mode(int mode) const { return m_pModes[mode]; }
    CWxEdit* HostEdit() const { return m_pHost; }
    CWxEdit* PortEdit() const { return m_pPort; }

    // The certificate file field (settings dialog only).
    bool HasCaFile() const { return m_pCaFile != nullptr; }
    CWxEdit* CaFileEdit() const { return m_pCaFile; }
    QString CaFile() const;
    // Whether the field differs from the stored value.
    bool CaFileChanged() const;
    // An empty field, or a file that can be read; otherwise shows why and
    // returns false.
    bool CheckCaFile();
    // Stores the field as the service's extra certificate authority.
    bool StoreCaFile();

private:
    void SetMode(int mode);
    void BrowseCaFile();

    QRadioButton* m_pModes[3];
    CWxEdit* m_pHost;
    CWxEdit* m_pPort;
    CWxEdit* m_pCaFile = nullptr;
    CWxBitmapButton* m_pBrowse = nullptr;
    QString m_sStoredCaFile;
};
