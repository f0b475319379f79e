#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>

// The pop-up window that hosts a drop-down list or a calendar. A press
// outside it closes it, as with every pop-up, except a press on its owner
// control: that is handed to the owner's toggle, so that the owner's click
// rules decide.
class CWxWnd : public QWidget {
    Q_OBJECT
public:
    explicit CWxWnd(QWidget* parent = nullptr);

    void SetBackgroundColor(const QColor& color);
    void SetOwnerWidget(QWidget* owner, std::function<void()> onOwnerPress);
    QWidget* OwnerWidget() const { return m_pOwner; }

signals:
    void shown();
    void hidden();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_crBackground;
    QPointer<QWidget> m_pOwner;
    std::function<void()> m_onOwnerPress;
};
