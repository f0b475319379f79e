#pragma once

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <ctime>
#include <functional>

#include "base/clock.h"
#include "lang/language_table.h"
#include "planning/local_time.h"

namespace wexo::test {

// Every dialog test runs in one time zone, fixed before Qt starts.
#define WEXO_DIALOG_TEST_MAIN(TestClass)        \
    int main(int argc, char** argv) {           \
        setenv("TZ", "Asia/Shanghai", 1);       \
        tzset();                                \
        QApplication app(argc, argv);           \
        TestClass test;                         \
        return QTest::qExec(&test, argc, argv); \
    }

inline void UseTexts(int language) {
    LoadLanguageTableFromText(language, BuiltinLanguageText());
}

inline UnixTime Local(int year, int month, int day, int hour = 0, int minute = 0) {
    UnixTime t = 0;
    MakeLocalTime(year, month, day, hour, minute, 0, t);
    return t;
}

inline QString NameOf(QWidget* widget) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
    return a ? a->text(QAccessible::Name) : QString();
}

// Answers the check messages a modal step shows: records each text and
// presses OK, so that the step returns.
class MessageCatcher : public QObject {
public:
    MessageCatcher() {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            texts << box->text();
            titles << box->windowTitle();
            box->accept();
        });
        m_timer.start();
    }
    QStringList texts;
    QStringList titles;

private:
    QTimer m_timer;
};

// Runs `step` on the modal dialog of type Dialog as soon as it is shown,
// while the caller's exec() waits.
template <class Dialog>
void WhenShown(const std::function<void(Dialog&)>& step) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        step(*dialog);
    });
    timer->start();
}

}  // namespace wexo::test
