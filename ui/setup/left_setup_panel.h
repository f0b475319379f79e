#pragma once

#include <QWidget>

class CWxBitmapButton;

// The navigation column of the settings dialog: General, Shortcuts, Sync
// Frequency and Net Setting. The marked button names the shown panel.
class CLeftSetupPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPages = 4;
    static constexpr int kWidth = 128;
    static constexpr int kHeight = 228;

    explicit CLeftSetupPanel(QWidget* parent = nullptr);

    void Select(int page);
    int Selected() const { return m_nSelected; }
    CWxBitmapButton* PageButton(int page) const { return m_pButtons[page]; }

signals:
    void pageChosen(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CWxBitmapButton* m_pButtons[kPages];
    int m_nSelected = 0;
};
