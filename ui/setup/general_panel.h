#pragma once

#include "setup/setup_panel.h"

class QButtonGroup;
class QCheckBox;
class QRadioButton;
struct UserSetting;

// General: start with the system, auto login, the language of the next
// start, whether quick add reads dates and the rest out of its line.
class CSetupGenerelPanel : public CSetupPanel {
    Q_OBJECT
public:
    explicit CSetupGenerelPanel(QWidget* parent = nullptr);

    // Shows the stored choices and the language the program runs in now;
    // with no record, nothing is checked.
    void Load();
    // Puts the choices into the record: bAutoLogin, bAutoStart, nLanguage
    // (0 when no language is checked).
    void Store(UserSetting& record) const;
    // Quick add's reading is kept beside the record.
    void StoreQuickAddParsing() const;

    QCheckBox* StartWithSystem() const { return m_pStartWithSystem; }
    QCheckBox* AutoLogin() const { return m_pAutoLogin; }
    QCheckBox* QuickAddParsing() const { return m_pQuickAddParsing; }
    // 1 English, 2 Simplified Chinese, 3 Traditional Chinese.
    QRadioButton* Language(int language) const;

private:
    QCheckBox* m_pStartWithSystem;
    QCheckBox* m_pAutoLogin;
    QCheckBox* m_pQuickAddParsing;
    QRadioButton* m_pLanguages[3];
    QButtonGroup* m_pLanguageGroup;
};
