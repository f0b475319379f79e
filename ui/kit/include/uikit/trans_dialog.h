#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

// A surface of one colour at a fixed opacity laid over a window (its
// parent), covering it completely and taking its mouse input.
class CTransDialog : public QWidget {
    Q_OBJECT
public:
    explicit CTransDialog(QWidget* covered, const QColor& color = Qt::black, int alpha = 120);

    void SetColor(const QColor& color, int alpha);
    QColor Color() const { return m_crColor; }
    int Alpha() const { return m_nAlpha; }
    // Covers the window again (after it was resized).
    void Cover();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QColor m_crColor;
    int m_nAlpha;
};

// Dims a window (the main window) while a modal dialog runs: shown on
// construction, hidden and destroyed with the object.
//
//   { CAutoShowTransV2 dim(mainWindow); dialog.exec(); }
class CAutoShowTransV2 {
public:
    static constexpr int kAlpha = 120;

    explicit CAutoShowTransV2(QWidget* covered);
    ~CAutoShowTransV2();
    CAutoShowTransV2(const CAutoShowTransV2&) = delete;
    CAutoShowTransV2& operator=(const CAutoShowTransV2&) = delete;

    CTransDialog* Overlay() const { return m_pOverlay; }

private:
    QPointer<CTransDialog> m_pOverlay;
};
