/*
 * Builds the sync frequency page as five radio buttons and keeps the chosen index in
 * m_nSyncChoice, which indexes kMinutes to give the interval. The rows list "don't sync" last, but
 * each radio is stored under its choice number, so m_pRadios and kMinutes share one index.
 */
#include "setup/sync_panel.h"

#include <QRadioButton>

#include "lang/language_table.h"
#include "settings/user_setting.h"

namespace {

// Indexed by choice: choice 0 is 0 minutes, no auto-sync.
constexpr std::uint16_t kMinutes[CSetupSyncPanel::kChoices] = {0, 5, 30, 60, 120};

}  // namespace

CSetupSyncPanel::CSetupSyncPanel(QWidget* parent) : CSetupPanel(parent) {
    AddHeading(QString::fromUtf8(wexo::lpWxAutoSyncFreq), QRect(20, 22, 200, 14));
    struct Row {
        const char* text;
        int y;
        int choice;
    };
    const Row rows[kChoices] = {{wexo::lpWx5Min, 46, 1},
                                {wexo::lpWx30Min, 67, 2},
                                {wexo::lpWx1Hour, 89, 3},
                                {wexo::lpWx2Hour, 111, 4},
                                {wexo::lpWxDontSync, 133, 0}};
    for (const Row& row : rows) {
        QRadioButton* radio = AddRadio(QString::fromUtf8(row.text), QRect(28, row.y, 200, 14));
        // Each radio selects its own choice number, not its row position.
        connect(radio, &QRadioButton::clicked, this,
                [this, choice = row.choice] { Select(choice); });
        m_pRadios[row.choice] = radio;
    }
    Load();
}

std::uint16_t CSetupSyncPanel::MinutesOf(int choice) {
    // Out-of-range choices give 0, the same as no auto-sync.
    return choice >= 0 && choice < kChoices ? kMinutes[choice] : 0;
}

std::uint16_t CSetupSyncPanel::Minutes() const {
    return MinutesOf(m_nSyncChoice);
}

void CSetupSyncPanel::Select(int choice) {
    if (choice < 0 || choice >= kChoices) return;
    m_nSyncChoice = choice;
    m_pRadios[choice]->setChecked(true);
}

void CSetupSyncPanel::Load() {
    UserSetting record;
    if (!LoadUserSetting(record)) return;
    // A stored value matching no entry keeps choice 1; e.g. a stored 15 selects 5 minutes.
    int choice = 1;
    for (int i = 0; i < kChoices; ++i)
        if (kMinutes[i] == record.wSyncMinutes) choice = i;
    Select(choice);
}
