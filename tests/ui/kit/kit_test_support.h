#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

#include "uikit/wx_clock.h"

// A clock the test moves by hand.
class ManualMsClock : public CWxMsClock {
public:
    qint64 NowMs() const override { return m_t; }
    void Advance(qint64 ms) { m_t += ms; }

private:
    qint64 m_t = 100000;
};

// How many pixels of a rectangle of an image have exactly this colour.
inline int CountColor(const QImage& image, const QRect& rect, const QColor& color) {
    const QRect r = rect.intersected(image.rect());
    const QRgb wanted = color.rgb();
    int count = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if ((image.pixel(x, y) | 0xFF000000u) == wanted && qAlpha(image.pixel(x, y)) == 255)
                ++count;
    return count;
}

// The widget as drawn, at device pixel ratio 1.
inline QImage Render(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image);
    return image;
}
