/*
 * Captures a window together with every other visible top-level widget of the application, such as
 * menus, tooltips and dialogs, into one image. The image grows to cover all of them in the
 * window's coordinates, and any area not covered stays a dark grey. Non-pop-up windows are drawn
 * before pop-ups and tooltips, so pop-ups end up on top.
 */
#include "screenshot.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

QImage TakeScreenshot(QWidget* window) {
    const qreal dpr = window->devicePixelRatioF();
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    QRect bounds(QPoint(0, 0), window->size());
    std::vector<QWidget*> overlays;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == window || !top->isVisible()) continue;
        overlays.push_back(top);
        // Bounds start as the window's own rectangle and grow to cover each overlay. A menu 30
        // pixels left of the window gives bounds.left() of -30.
        bounds |= QRect(top->mapToGlobal(QPoint(0, 0)) - origin, top->size());
    }
    // The size is in device pixels, while drawing stays in logical pixels through the image's
    // device pixel ratio.
    QImage image((QSizeF(bounds.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(QColor(60, 63, 66));
    QPainter painter(&image);
    // Shifts so that window coordinates land inside the image. With bounds.left() at -30, the
    // window is drawn 30 pixels in.
    painter.translate(-bounds.topLeft());
    painter.drawPixmap(QPoint(0, 0), window->grab());
    // Dialogs first, then pop-ups on top of them.
    std::stable_sort(overlays.begin(), overlays.end(), [](QWidget* a, QWidget* b) {
        const bool aPopup = a->windowType() == Qt::Popup || a->windowType() == Qt::ToolTip;
        const bool bPopup = b->windowType() == Qt::Popup || b->windowType() == Qt::ToolTip;
        // Orders only non-pop-ups before pop-ups. stable_sort keeps the topLevelWidgets order
        // within each group.
        return !aPopup && bPopup;
    });
    for (QWidget* top : overlays)
        painter.drawPixmap(top->mapToGlobal(QPoint(0, 0)) - origin, top->grab());
    return image;
}
