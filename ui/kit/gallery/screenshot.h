#pragma once

#include <QImage>

class QWidget;

// The window as drawn, with the pop-ups, menus, tips and dialogs of the
// program that are open over it, at the window's device pixel ratio.
QImage TakeScreenshot(QWidget* window);
