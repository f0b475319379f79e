#pragma once

#include <QApplication>

namespace wexo::test {

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "app_window_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit, Qt's globals made after the application go
    // first, and destroying the application after them crashes the run.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

}  // namespace wexo::test
