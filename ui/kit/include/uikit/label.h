#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QWidget>

// A static text with its own text and background colours and font, which
// can flash its text or its background (every 500 ms).
class CLabel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFlashPeriodMs = 500;

    explicit CLabel(QWidget* parent = nullptr);

    void SetText(const QString& text);
    const QString& Text() const { return m_sText; }
    void SetTextColor(const QColor& color);
    // An invalid colour draws no background.
    void SetBackgroundColor(const QColor& color);
    void SetFontName(const QString& family);
    void SetFontSize(int pixels);
    void SetFontBold(bool bold);
    void SetAlignment(Qt::Alignment alignment);

    void FlashText(bool on);
    void FlashBackground(bool on);
    bool IsTextShown() const { return !m_bFlashText || m_bPhase; }
    bool IsBackgroundShown() const { return !m_bFlashBack || m_bPhase; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void UpdateTimer();

    QString m_sText;
    QColor m_crText = Qt::black;
    QColor m_crBackground;
    Qt::Alignment m_align = Qt::AlignLeft | Qt::AlignVCenter;
    bool m_bFlashText = false;
    bool m_bFlashBack = false;
    bool m_bPhase = true;
    QBasicTimer m_timer;
};
