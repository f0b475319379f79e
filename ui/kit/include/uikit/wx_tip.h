#pragma once

#include <QBasicTimer>
#include <QHash>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

// A delayed tooltip for registered windows. When the pointer comes to rest
// over one of them, the tip appears half a second later, 25 pixels below
// the pointer, without taking the focus; it is hidden as soon as the
// pointer has moved (checked every half second) or a mouse button is
// pressed.
class CWxTip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShowDelayMs = 500;
    static constexpr int kCheckPeriodMs = 500;
    static constexpr int kOffsetY = 25;
    static constexpr int kPadding = 2;

    explicit CWxTip(QWidget* parent = nullptr);
    ~CWxTip() override;

    // Mouse events of a registered window reach the tip by themselves; an
    // empty text shows nothing.
    void AddTool(QWidget* window, const QString& text, const QString& picture = QString());
    void SetToolText(QWidget* window, const QString& text);
    void RemoveTool(QWidget* window);
    QString ToolText(QWidget* window) const;

    // Mouse events relayed by an owner that watches its own windows.
    void RelayEvent(QWidget* window, QEvent* event);

    bool IsShowPending() const { return m_showTimer.isActive(); }
    bool IsTipShown() const { return isVisible(); }
    QString ShownText() const { return m_sShownText; }
    // The tip's size for a text (text plus the padding on each side).
    QSize TipSizeFor(const QString& text, const QString& picture) const;

    void HideTip();

signals:
    void tipShown();
    void tipHidden();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct Tool {
        QString sText;
        QString sPicture;
    };
    QWidget* ToolFor(QObject* object) const;
    void OnMouseMove(QWidget* window, const QPoint& global);
    void ShowTip();

    QHash<QWidget*, Tool> m_tools;
    QBasicTimer m_showTimer;
    QBasicTimer m_checkTimer;
    QPointer<QWidget> m_pPending;
    QPoint m_lastPos;
    QPoint m_shownPos;
    bool m_bMovedSinceShown = false;
    QString m_sShownText;
    QString m_sShownPicture;
    bool m_bWatchingApp = false;
};
