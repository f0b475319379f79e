#pragma once

#include <QIcon>
#include <QString>
#include <vector>

#include "uikit/wx_dialog.h"

class CWxBitmapButton;
class CWxStatic;

// The look the reminder popup, the message window and the account prompts
// share: a kit dialog with a close button, a centred text on a light
// background and a bottom strip holding buttons placed leftwards from the
// right edge. A button ends the dialog with its id; Escape and the close
// button with the escape result; Enter presses the button with the focus,
// else the default button.
class CPromptDlg : public CWxDialog {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 30;
    static constexpr QColor Background() { return QColor(246, 248, 249); }

    explicit CPromptDlg(QWidget* parent = nullptr);

    void SetMessage(const QString& text);
    // The message as given, before it was wrapped.
    const QString& MessageText() const { return m_sMessage; }
    // A picture left of the message (the warning sign of a message box).
    void SetIcon(const QIcon& icon);
    bool HasIcon() const { return !m_icon.isNull(); }
    CWxStatic* Message() const { return m_pMessage; }

    // Buttons are placed from the right edge in the order they are added.
    CWxBitmapButton* AddButton(int id, const QString& text, int minimumWidth = 56);
    CWxBitmapButton* Button(int id) const;
    void HideButton(int id);
    // The button Enter presses; it has the focus when the dialog opens.
    void SetDefaultButton(int id) { m_nDefaultId = id; }
    void SetEscapeResult(int result) { m_nEscapeResult = result; }
    int EscapeResult() const { return m_nEscapeResult; }

    // Room kept below the message for a caller's own controls.
    void SetExtraHeight(int height);
    QRect ExtraRect() const;

    // Sizes the window for this width: the message wrapped to it, the
    // extra room and the bottom strip.
    void Arrange(int width);

    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // What a button does; ends the dialog with its id unless overridden.
    virtual void OnButton(int id);
    // Places the caller's own controls in the room below the message; runs
    // at the end of every Arrange.
    virtual void PlaceExtra(const QRect& room);

private:
    struct Entry {
        int nId;
        CWxBitmapButton* pButton;
        bool bHidden = false;
    };

    CWxStatic* m_pMessage;
    QIcon m_icon;
    QString m_sMessage;
    std::vector<Entry> m_buttons;
    int m_nDefaultId = -1;
    int m_nEscapeResult = 2;
    int m_nExtraHeight = 0;
    int m_nMessageTop = 0;
    int m_nMessageHeight = 0;
};
