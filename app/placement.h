#pragma once

#include <QRect>

class QWidget;

namespace wexo {

// Where the main window was left: the values of the settings section
// "WexoPos".
struct WindowPlacement {
    int nShowCmd = 0;  // 1 normal, 2 minimised, 3 maximised
    QPoint minPosition;
    QPoint maxPosition;
    QRect normal;
};

WindowPlacement PlacementOf(const QWidget& window);
bool SavePlacement(const WindowPlacement& placement);
WindowPlacement LoadPlacement();
// Puts the window where it was, unless it was left minimised or maximised,
// the rectangle is not more than 100 by 100, or it lies off every screen.
bool RestorePlacement(QWidget& window, const WindowPlacement& placement);

}  // namespace wexo
