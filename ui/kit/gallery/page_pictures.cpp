/*
 * Shows every entry of the picture catalogue in a scrollable sheet, one row per picture with its
 * name, each of its frames and its usage text. PictureSheet measures and paints through the same
 * Layout function, so the size it reports and the positions it paints come from one computation.
 * CreatePicturesPage puts the sheet in a frameless scroll area.
 */
#include <QFontMetrics>
#include <QPainter>
#include <QScrollArea>

#include "gallery_pages.h"
#include "uikit/wx_pictures.h"

namespace {

// Every picture of the program with all its frames at their own size; the
// stretched backgrounds are shown 120 pixels wide.
class PictureSheet : public QWidget {
public:
    static constexpr int kNameWidth = 170;
    static constexpr int kGap = 6;
    static constexpr int kStretchWidth = 120;

    // Both the initial size and sizeHint come from a measuring pass of Layout with no painter.
    PictureSheet() { resize(Layout(nullptr)); }

    QSize sizeHint() const override { return Layout(nullptr); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(248, 248, 248));
        Layout(&painter);
    }

private:
    // Light frames (for the selection or a highlight) are shown on blue.
    static QColor CellColor(const QString& name, int frame) {
        // Frame 1 of box- pictures other than box-button ones, frame 1 of menu-check and every
        // frame of calendar- pictures get the blue background; all others get light grey.
        const bool light = (name.startsWith(QLatin1String("box-")) &&
                            !name.startsWith(QLatin1String("box-button")) && frame == 1) ||
                           (name == QLatin1String("menu-check") && frame == 1) ||
                           name.startsWith(QLatin1String("calendar-"));
        return light ? QColor(47, 127, 207) : QColor(232, 236, 240);
    }

    static bool IsStretched(const WxPictureInfo& info) {
        const QString name = QString::fromLatin1(info.pszName);
        // Pictures whose frames are 4 px wide or narrower, plus list-item-selected, are drawn
        // stretched to kStretchWidth.
        return info.nFrameWidth <= 4 || name == QLatin1String("list-item-selected");
    }

    // Measures (painter null) or paints the sheet.
    QSize Layout(QPainter* painter) const {
        QFont nameFont = font();
        nameFont.setPixelSize(12);
        nameFont.setWeight(QFont::DemiBold);
        QFont useFont = font();
        useFont.setPixelSize(11);
        const int nameHeight = QFontMetrics(nameFont).height();
        int y = 12;
        int width = 0;
        for (const WxPictureInfo& info : WxPictureCatalog()) {
            const QString name = QString::fromLatin1(info.pszName);
            const bool stretched = IsStretched(info);
            const int frameWidth = stretched ? kStretchWidth : info.nFrameWidth;
            // A row is tall enough for the frame plus 8 or for two name lines plus 6, whichever is
            // more. With a name height of 15 and a 22 px frame, that is max(30, 36) = 36.
            const int rowHeight = std::max(info.nFrameHeight + 8, 2 * nameHeight + 6);
            int x = 16 + kNameWidth;
            if (painter) {
                painter->setFont(nameFont);
                painter->setPen(QColor(50, 56, 62));
                painter->drawText(QRect(16, y, kNameWidth, nameHeight), Qt::AlignLeft, name);
                painter->setFont(useFont);
                painter->setPen(QColor(130, 138, 146));
            }
            const WxPictureStrip strip(name, info.nFrameWidth, info.nFrameHeight);
            for (int frame = 0; frame < info.nFrames; ++frame) {
                const QRect cell(x, y + 2, frameWidth, info.nFrameHeight);
                if (painter) {
                    painter->fillRect(cell.adjusted(-2, -2, 2, 2), CellColor(name, frame));
                    if (stretched)
                        WxDrawStretched(*painter, name, cell);
                    else
                        strip.DrawFrame(*painter, cell.topLeft(), frame);
                }
                // Each step is the frame width plus 10. The fill reaches 2 px past each side, so
                // neighbouring fills stay kGap = 6 px apart.
                x += frameWidth + kGap + 4;
            }
            if (painter)
                painter->drawText(QRect(x + 8, y, 300, rowHeight),
                                  Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                  QString::fromLatin1(info.pszUse));
            // The usage column is 300 wide after an 8 px gap, and the widest row sets the sheet
            // width.
            width = std::max(width, x + 8 + 300);
            y += rowHeight + 6;
        }
        return QSize(width, y + 12);
    }
};

}  // namespace

QWidget* CreatePicturesPage() {
    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("picturesArea"));
    area->setFrameShape(QFrame::NoFrame);
    auto* sheet = new PictureSheet;
    sheet->setObjectName(QStringLiteral("pictureSheet"));
    // With widgetResizable left at its default, the scroll area keeps the sheet at the size it
    // gave itself in its constructor.
    area->setWidget(sheet);
    return area;
}
