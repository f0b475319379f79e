/*
 * Implements an image button drawn from a strip of frames, with optional text, a badge on the
 * right and an animation strip that replaces the face while running. Hover comes from enter, leave
 * and move events and from drags over the button. FaceFrame combines hover, the marked state and
 * an optional fixed frame to pick the frame to show. A drop is forwarded, together with the
 * button's control id, to the nearest drop handler.
 */
#include "uikit/wx_bitmap_button.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

#include "uikit/wx_colors.h"

namespace {
constexpr int kTextLead = 10;
constexpr int kBadgeWidth = 24;
constexpr int kBadgeGap = 12;
}  // namespace

CWxBitmapButton::CWxBitmapButton(QWidget* parent)
    : QAbstractButton(parent), m_crBackground(WxColor::ButtonBackground()) {
    // Tracking is on so move events arrive without a pressed button, letting mouseMoveEvent update
    // hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
}

CWxBitmapButton::~CWxBitmapButton() = default;

void CWxBitmapButton::SetFace(const QString& picture, int frameWidth, int frameHeight) {
    m_face = WxPictureStrip(picture, frameWidth, frameHeight);
    update();
}

void CWxBitmapButton::SizeToFace() {
    resize(m_face.FrameSize());
}

void CWxBitmapButton::SetFrameIndex(int index) {
    // Setting -1 returns frame choice to FaceFrame's automatic rules.
    if (index == m_nFrameIndex) return;
    m_nFrameIndex = index;
    update();
}

void CWxBitmapButton::SetSelectable(bool selectable) {
    m_bSelectable = selectable;
    update();
}

void CWxBitmapButton::SetMarked(bool marked) {
    if (marked == m_bMarked) return;
    m_bMarked = marked;
    update();
}

void CWxBitmapButton::SetDrawText(bool draw) {
    m_bDrawText = draw;
    update();
}

void CWxBitmapButton::SetCentered(bool centered) {
    m_bCentered = centered;
    update();
}

void CWxBitmapButton::SetTextColors(const QColor& text, const QColor& highlight) {
    m_crText = text;
    m_crHighlight = highlight;
    update();
}

void CWxBitmapButton::SetBackgroundColor(const QColor& color) {
    m_crBackground = color;
    update();
}

void CWxBitmapButton::SetTextInsets(int left, int top, int right, int bottom) {
    m_insets = QMargins(left, top, right, bottom);
    update();
}

void CWxBitmapButton::SetTextFont(int height, bool bold) {
    m_nTextHeight = height;
    m_bBold = bold;
    update();
}

void CWxBitmapButton::SetBadgeText(const QString& text) {
    if (text == m_sBadge) return;
    m_sBadge = text;
    update();
}

void CWxBitmapButton::SetAnimation(const QString& picture, int frameWidth, int frameHeight,
                                   int periodMs) {
    m_animation = WxPictureStrip(picture, frameWidth, frameHeight);
    // A zero or negative period becomes 200 ms; the frame restarts at 0, but a running timer keeps
    // its old period until StartAnimation is called again.
    m_nAnimPeriod = periodMs > 0 ? periodMs : 200;
    m_nAnimFrame = 0;
}

void CWxBitmapButton::StartAnimation() {
    m_bAnimating = true;
    m_animTimer.start(m_nAnimPeriod, Qt::PreciseTimer, this);
    update();
}

void CWxBitmapButton::StopAnimation() {
    m_bAnimating = false;
    m_animTimer.stop();
    update();
}

void CWxBitmapButton::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_animTimer.timerId()) {
        QAbstractButton::timerEvent(event);
        return;
    }
    // A strip with no frames counts as one, so the modulo never divides by zero.
    const int count = std::max(1, m_animation.FrameCount());
    m_nAnimFrame = (m_nAnimFrame + 1) % count;
    update();
}

void CWxBitmapButton::RegisterDropTarget() {
    // Created only once, however many times this is called.
    if (!m_pDropTarget) m_pDropTarget = new CWxDropTarget(this, this);
}

int CWxBitmapButton::FaceFrame() const {
    if (m_nFrameIndex != -1) return m_nFrameIndex;
    // A selectable button uses three frames: 0 for normal, 1 for marked (which wins over hover)
    // and 2 for hover. Any other button uses two frames, with hover or marked both giving frame 1.
    if (m_bSelectable) {
        if (m_bMarked) return 1;
        return m_bHover ? 2 : 0;
    }
    return (m_bHover || m_bMarked) ? 1 : 0;
}

QColor CWxBitmapButton::CurrentTextColor() const {
    // Hover alone highlights only buttons that are not selectable; a marked button always uses the
    // highlight colour.
    if (m_bMarked || (m_bHover && !m_bSelectable)) return m_crHighlight;
    return m_crText;
}

QColor CWxBitmapButton::BadgeColor() const {
    if (m_bMarked || (m_bHover && !m_bSelectable)) return WxColor::BadgeMarked();
    return Qt::white;
}

QFont CWxBitmapButton::TextFont() const {
    QFont f = font();
    // A height of zero or less keeps the widget font unchanged, including its weight.
    if (m_nTextHeight > 0) {
        f.setPixelSize(m_nTextHeight);
        f.setWeight(m_bBold ? QFont::Bold : QFont::Normal);
    }
    return f;
}

QRect CWxBitmapButton::TextRect() const {
    return rect().marginsRemoved(m_insets);
}

QRect CWxBitmapButton::BadgeRect() const {
    const QRect inner = TextRect();
    // For a button 200 wide with no insets, the badge ends 12 pixels short of the right edge and
    // spans x 164 to 187.
    const int right = inner.x() + inner.width() - kBadgeGap;
    return QRect(right - kBadgeWidth, inner.y(), kBadgeWidth, inner.height());
}

QSize CWxBitmapButton::sizeHint() const {
    // The frame size of a face wins over any text measurement.
    if (!m_face.IsNull()) return m_face.FrameSize();
    const QFontMetrics metrics(TextFont());
    return QSize(
        metrics.horizontalAdvance(text()) + 2 * kTextLead + m_insets.left() + m_insets.right(),
        metrics.height() + 8 + m_insets.top() + m_insets.bottom());
}

void CWxBitmapButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_crBackground.isValid()) painter.fillRect(rect(), m_crBackground);

    // While the animation runs, it replaces the face entirely; without an animation strip, the
    // face is drawn as usual.
    if (m_bAnimating && !m_animation.IsNull())
        m_animation.DrawFrame(painter, QPoint(0, 0), m_nAnimFrame);
    else
        m_face.DrawFrame(painter, QPoint(0, 0), FaceFrame());

    const QFont textFont = TextFont();
    if (m_bDrawText && !text().isEmpty()) {
        painter.setFont(textFont);
        painter.setPen(CurrentTextColor());
        QRect r = TextRect();
        int flags = Qt::AlignVCenter | Qt::TextSingleLine;
        if (m_bCentered) {
            flags |= Qt::AlignHCenter;
        } else {
            flags |= Qt::AlignLeft;
            // Left-aligned text starts 10 pixels in from the inset edge.
            r.setLeft(r.left() + kTextLead);
        }
        painter.drawText(r, flags, text());
    }

    if (!m_sBadge.isEmpty()) {
        painter.setFont(textFont);
        painter.setPen(BadgeColor());
        // Drawn after the text and over it, in the same font.
        painter.drawText(BadgeRect(), Qt::AlignCenter | Qt::TextSingleLine, m_sBadge);
    }
}

void CWxBitmapButton::SetHover(bool hover) {
    if (hover == m_bHover) return;
    m_bHover = hover;
    update();
}

void CWxBitmapButton::enterEvent(QEnterEvent* event) {
    SetHover(true);
    QAbstractButton::enterEvent(event);
}

void CWxBitmapButton::leaveEvent(QEvent* event) {
    SetHover(false);
    QAbstractButton::leaveEvent(event);
}

void CWxBitmapButton::mouseMoveEvent(QMouseEvent* event) {
    SetHover(rect().contains(event->position().toPoint()));
    QAbstractButton::mouseMoveEvent(event);
}

Qt::DropAction CWxBitmapButton::OnWxDragOver(const CWxDropInfo&) {
    SetHover(true);
    // Hovering during a drag shows the same frame as mouse hover, and every drag over the button
    // is accepted as a copy.
    return Qt::CopyAction;
}

void CWxBitmapButton::OnWxDragLeave() {
    SetHover(false);
}

bool CWxBitmapButton::OnWxDrop(const CWxDropInfo& info) {
    // The hover stays until the pointer really leaves the button.
    SetHover(true);
    CWxDropHandler* handler = WxFindDropHandler(this);
    // Returns false when no ancestor handles drops; the control id tells the handler which button
    // received the drop.
    return handler && handler->OnWxDropForwarded(info, m_nControlId);
}
