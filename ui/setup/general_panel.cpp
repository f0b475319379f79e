/*
 * Lays out the General settings page and fills it from stored settings. It holds two start-up
 * checkboxes, three language radio buttons joined in a button group, and a quick-add checkbox.
 * Load reads the user record and the quick-add setting. Store writes the checkbox and language
 * choices into a caller's record, while StoreQuickAddParsing saves the quick-add flag on its own.
 */
#include "setup/general_panel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>

#include "lang/language_table.h"
#include "settings/quick_add_setting.h"
#include "settings/user_setting.h"

CSetupGenerelPanel::CSetupGenerelPanel(QWidget* parent) : CSetupPanel(parent) {
    AddHeading(QString::fromUtf8(wexo::lpWxStartLogin), QRect(20, 22, 140, 14));
    m_pStartWithSystem =
        AddCheckBox(QString::fromUtf8(wexo::lpWxStartWithSystem), QRect(28, 45, 250, 14));
    m_pAutoLogin = AddCheckBox(QString::fromUtf8(wexo::lpWxAutoLogin), QRect(28, 68, 250, 14));
    AddHeading(QString::fromUtf8(wexo::lpWxLanguage), QRect(20, 106, 300, 14));
    // The names of the languages are the same in every language.
    m_pLanguages[0] = AddRadio(QStringLiteral("English"), QRect(25, 131, 90, 14));
    m_pLanguages[1] = AddRadio(QStringLiteral("简体中文"), QRect(115, 131, 90, 14));
    m_pLanguages[2] = AddRadio(QStringLiteral("繁体中文"), QRect(205, 131, 90, 14));
    m_pLanguageGroup = new QButtonGroup(this);
    // Group ids 1 to 3 are the numbering Language() takes and Store writes to nLanguage; the group
    // also makes the three buttons exclusive.
    for (int i = 0; i < 3; ++i) m_pLanguageGroup->addButton(m_pLanguages[i], i + 1);
    AddHeading(QString::fromUtf8(wexo::lpWxQuickAdd), QRect(20, 166, 300, 14));
    m_pQuickAddParsing =
        AddCheckBox(QString::fromUtf8(wexo::lpWxQuickAddParsing), QRect(28, 189, 290, 14));
    Load();
}

QRadioButton* CSetupGenerelPanel::Language(int language) const {
    return language >= 1 && language <= 3 ? m_pLanguages[language - 1] : nullptr;
}

void CSetupGenerelPanel::Load() {
    // The quick-add flag is read before the record, so it is shown even when no record loads.
    m_pQuickAddParsing->setChecked(LoadQuickAddParsing());
    UserSetting record;
    if (!LoadUserSetting(record)) return;
    m_pStartWithSystem->setChecked(record.bAutoStart != 0);
    m_pAutoLogin->setChecked(record.bAutoLogin != 0);
    // The radio shows the running language, not a stored choice; any language other than the two
    // checked here marks button 1.
    int running = 1;
    if (wexo::g_nLanguage == wexo::kLanguageSimplifiedChinese) running = 2;
    if (wexo::g_nLanguage == wexo::kLanguageTraditionalChinese) running = 3;
    Language(running)->setChecked(true);
}

void CSetupGenerelPanel::Store(UserSetting& record) const {
    record.bAutoLogin = m_pAutoLogin->isChecked() ? 1 : 0;
    record.bAutoStart = m_pStartWithSystem->isChecked() ? 1 : 0;
    const int checked = m_pLanguageGroup->checkedId();
    // checkedId is -1 when nothing is checked, which is stored as 0.
    record.nLanguage = checked > 0 ? checked : 0;
}

void CSetupGenerelPanel::StoreQuickAddParsing() const {
    SaveQuickAddParsing(m_pQuickAddParsing->isChecked());
}
