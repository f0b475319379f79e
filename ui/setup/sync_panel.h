#pragma once

#include <cstdint>

#include "setup/setup_panel.h"

class QRadioButton;

// Sync frequency: no auto-sync, or every 5, 30, 60 or 120 minutes.
class CSetupSyncPanel : public CSetupPanel {
    Q_OBJECT
public:
    static constexpr int kChoices = 5;

    explicit CSetupSyncPanel(QWidget* parent = nullptr);

    // Selects the stored interval; any other stored value selects 5
    // minutes. With no record nothing is selected (choice 0).
    void Load();
    // 0 no auto-sync, 1 every 5 minutes, 2 every 30, 3 every hour, 4 every
    // 2 hours.
    int Choice() const { return m_nSyncChoice; }
    void Select(int choice);
    std::uint16_t Minutes() const;
    QRadioButton* Radio(int choice) const { return m_pRadios[choice]; }

    static std::uint16_t MinutesOf(int choice);

private:
    int m_nSyncChoice = 0;
    QRadioButton* m_pRadios[kChoices];
};
