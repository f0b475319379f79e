#pragma once

#include <QApplication>

namespace wexo::test {

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "app_window_test";
    static char* argv[] = {name, nullptr};
    // Left for the process to end: destroyed at exit, after Qt's own list
    // of input devices, it crashes deleting the mouse a test clicked with.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

}  // namespace wexo::test
