#pragma once

#include <QColor>
#include <QLineEdit>
#include <QPointer>

#include "uikit/wx_list_box.h"

// What an edit does with Enter.
enum class WxEnterMode {
    Default,  // Enter goes on to the dialog (or, multi-line, breaks the line)
    Swallow,  // Enter and line feed do nothing
    Forward,  // Enter is reported by enterPressed() and goes no further
};

// A one-line edit whose placeholder is its own text: it is cleared when
// the edit gets the focus and put back when the edit loses it empty. The
// placeholder is drawn in grey, other text in the text colour. Optional
// bottom line or frame, Enter handling and an attached drop-down list.
class CWxEdit : public QLineEdit {
    Q_OBJECT
public:
    enum class Border { None, BottomLine, Frame };
    using EnterMode = WxEnterMode;

    explicit CWxEdit(QWidget* parent = nullptr);
    ~CWxEdit() override;

    void SetPlaceholder(const QString& placeholder);
    const QString& Placeholder() const { return m_sPlaceholder; }
    bool IsShowingPlaceholder() const;

    void SetTextColor(const QColor& color);
    void SetPlaceholderColor(const QColor& color);
    void SetBackgroundColor(const QColor& color);
    // The colour the text is drawn in now.
    QColor DisplayedTextColor() const;

    void SetBorder(Border border);
    void SetBottomLineColor(const QColor& color);
    void SetFrameColors(const QColor& focused, const QColor& unfocused);

    void SetEnterMode(EnterMode mode) { m_enterMode = mode; }

    void AttachDropDown(CWxListBox* list);
    CWxListBox* DropDown() const { return m_pDropDown; }

signals:
    void enterPressed();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateColors();

    QString m_sPlaceholder;
    QColor m_crText;
    QColor m_crPlaceholder;
    QColor m_crBackground;
    Border m_border = Border::None;
    QColor m_crBottomLine;
    QColor m_crFrameFocused;
    QColor m_crFrameUnfocused;
    EnterMode m_enterMode = EnterMode::Default;
    QPointer<CWxListBox> m_pDropDown;
};
