#pragma once

#include <QColor>
#include <QTextEdit>

#include "uikit/wx_drop.h"
#include "uikit/wx_edit.h"

// A multi-line plain-text edit with the placeholder and colour rules of
// CWxEdit. Read-only, it takes no key but Ctrl+C. It reports the height its
// text needs, so that its owner can grow with the text. As a drop target it
// forwards drops to the nearest ancestor that takes them, with its id.
class CWxRichEdit : public QTextEdit, public CWxDropClient {
    Q_OBJECT
public:
    // Single-line text sits in the middle of this height.
    static constexpr int kCenterHeight = 43;

    explicit CWxRichEdit(QWidget* parent = nullptr);

    QString Text() const { return toPlainText(); }
    void SetText(const QString& text);
    void SetPlaceholder(const QString& placeholder);
    const QString& Placeholder() const { return m_sPlaceholder; }
    bool IsShowingPlaceholder() const;

    void SetTextColor(const QColor& color);
    void SetPlaceholderColor(const QColor& color);
    void SetBackgroundColor(const QColor& color);
    QColor DisplayedTextColor() const;

    void SetReadOnlyText(bool readOnly);
    bool IsReadOnlyText() const { return m_bReadOnly; }
    // At most this many characters; 0 for no limit.
    void SetMaxLength(int length);
    void SetEnterMode(WxEnterMode mode) { m_enterMode = mode; }
    // Shrinks the text area at top and bottom so that one line sits in the
    // middle of kCenterHeight pixels.
    void SetCenterSingleLine(bool center);

    // The height the text needs (document plus margins).
    int RequiredHeight() const;

    void SetControlId(int id) { m_nControlId = id; }
    int ControlId() const { return m_nControlId; }
    void RegisterDropTarget();

    Qt::DropAction OnWxDragOver(const CWxDropInfo& info) override;
    bool OnWxDrop(const CWxDropInfo& info) override;
    void OnWxDragLeave() override;

signals:
    void enterPressed();
    // The height the text needs changed.
    void resizeRequested(int height);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateColors();
    void OnContentsChanged();
    void UpdateMargins();

    QString m_sPlaceholder;
    QColor m_crText;
    QColor m_crPlaceholder;
    QColor m_crBackground;
    bool m_bReadOnly = false;
    WxEnterMode m_enterMode = WxEnterMode::Default;
    bool m_bCenter = false;
    int m_nMaxLength = 0;
    int m_nLastRequired = -1;
    int m_nControlId = 0;
    bool m_bInChange = false;
    CWxDropTarget* m_pDropTarget = nullptr;
};
