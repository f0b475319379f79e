#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <vector>

class QPainter;
class QRect;
class QPoint;

// A picture strip: one of the program's SVG pictures holding equal frames
// side by side, rendered per device pixel ratio so that it stays crisp on
// HiDPI screens. Pictures are named without their folder and extension
// ("titlebar-close"); a name that does not exist gives a null strip.
class WxPictureStrip {
public:
    WxPictureStrip() = default;
    WxPictureStrip(const QString& name, int frameWidth, int frameHeight);

    bool IsNull() const { return m_nFrames == 0; }
    const QString& Name() const { return m_sName; }
    QSize FrameSize() const { return m_frameSize; }
    int FrameCount() const { return m_nFrames; }

    // The frame for a device pixel ratio; its own ratio is set accordingly.
    QPixmap Frame(int index, qreal dpr) const;
    // Draws a frame at its own size; out-of-range indices draw nothing.
    void DrawFrame(QPainter& painter, const QPoint& topLeft, int index) const;
    // Draws a frame scaled into the target.
    void DrawFrame(QPainter& painter, const QRect& target, int index) const;

private:
    QString m_sName;
    QSize m_frameSize;
    int m_nFrames = 0;
};

// Draws a whole picture stretched to the target (backgrounds whose one
// column is repeated across a band, selection bars).
void WxDrawStretched(QPainter& painter, const QString& name, const QRect& target);
// Draws a whole picture at its own size with its top-left corner at a point.
void WxDrawPicture(QPainter& painter, const QString& name, const QPoint& topLeft);
// The size a picture is drawn at (its view box); empty when it is missing.
QSize WxPictureSize(const QString& name);
bool WxPictureExists(const QString& name);

// The program's icon for windows and the tray, at every common size.
QIcon WxProgramIcon();
QIcon WxTrayIcon();

// The program's pictures: name, frame size, number of frames and what the
// frames show. The gallery shows them; the tests check each one renders.
struct WxPictureInfo {
    const char* pszName;
    int nFrameWidth;
    int nFrameHeight;
    int nFrames;
    const char* pszUse;
};
const std::vector<WxPictureInfo>& WxPictureCatalog();
