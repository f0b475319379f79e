#pragma once

#include <QAbstractButton>
#include <QBasicTimer>
#include <QColor>
#include <QMargins>

#include "uikit/wx_drop.h"
#include "uikit/wx_pictures.h"

// A button drawn from a picture strip: the frame follows the button's state
// (or is fixed), with optional text, a count badge and a frame animation.
// As a drop target it shows hover while a drag is over it and forwards a
// drop to the nearest ancestor that takes drops, with its control id.
class CWxBitmapButton : public QAbstractButton, public CWxDropClient {
    Q_OBJECT
public:
    explicit CWxBitmapButton(QWidget* parent = nullptr);
    ~CWxBitmapButton() override;

    void SetFace(const QString& picture, int frameWidth, int frameHeight);
    const WxPictureStrip& Face() const { return m_face; }
    // Resizes the button to one frame of its face.
    void SizeToFace();

    // -1: the frame follows the state; otherwise that frame always.
    void SetFrameIndex(int index);
    int FrameIndex() const { return m_nFrameIndex; }

    // A selectable button shows frame 1 when marked and 2 when hovered;
    // any other shows 1 for both.
    void SetSelectable(bool selectable);
    bool IsSelectable() const { return m_bSelectable; }
    void SetMarked(bool marked);
    bool IsMarked() const { return m_bMarked; }
    bool IsHovered() const { return m_bHover; }

    void SetDrawText(bool draw);
    void SetCentered(bool centered);
    // Text colour, and the highlight colour used when marked (or hovered,
    // for a button that is not selectable).
    void SetTextColors(const QColor& text, const QColor& highlight);
    // Filled before the face; an invalid colour lets the parent show
    // through.
    void SetBackgroundColor(const QColor& color);
    void SetTextInsets(int left, int top, int right, int bottom);
    // Height in pixels (-1 keeps the window font) and weight.
    void SetTextFont(int height, bool bold);

    void SetBadgeText(const QString& text);
    const QString& BadgeText() const { return m_sBadge; }

    void SetAnimation(const QString& picture, int frameWidth, int frameHeight, int periodMs = 200);
    void StartAnimation();
    void StopAnimation();
    bool IsAnimating() const { return m_bAnimating; }
    int AnimationFrame() const { return m_nAnimFrame; }

    // The id passed with a forwarded drop.
    void SetControlId(int id) { m_nControlId = id; }
    int ControlId() const { return m_nControlId; }
    void RegisterDropTarget();

    // What is drawn now; painting uses the same.
    int FaceFrame() const;
    QColor CurrentTextColor() const;
    QColor BadgeColor() const;
    QFont TextFont() const;
    QRect TextRect() const;
    QRect BadgeRect() const;

    QSize sizeHint() const override;

    // Drop target side.
    Qt::DropAction OnWxDragOver(const CWxDropInfo& info) override;
    bool OnWxDrop(const CWxDropInfo& info) override;
    void OnWxDragLeave() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

    void SetHover(bool hover);

private:
    WxPictureStrip m_face;
    int m_nFrameIndex = -1;
    bool m_bSelectable = false;
    bool m_bMarked = false;
    bool m_bHover = false;
    bool m_bDrawText = true;
    bool m_bCentered = false;
    QColor m_crText = Qt::black;
    QColor m_crHighlight = Qt::black;
    QColor m_crBackground;
    QMargins m_insets;
    int m_nTextHeight = -1;
    bool m_bBold = false;
    QString m_sBadge;
    WxPictureStrip m_animation;
    int m_nAnimFrame = 0;
    int m_nAnimPeriod = 200;
    bool m_bAnimating = false;
    QBasicTimer m_animTimer;
    int m_nControlId = 0;
    CWxDropTarget* m_pDropTarget = nullptr;
};
