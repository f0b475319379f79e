#pragma once

// What the dialog tests share: a main that pins the environment, a private
// settings folder, and an answerer for the message boxes the dialogs show.
#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lang/language_table.h"
#include "reminder/dialog_parts.h"
#include "reminder/reminder_text_dlg.h"
#include "testsupport/temp_dir.h"
#include "uikit/wx_bitmap_button.h"

// The same time zone and locale on every machine, as the GoogleTest main
// gives the other tests.
inline void PinTestEnvironment() {
    setenv("TZ", "UTC", 1);
    tzset();
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("LANGUAGE");
    std::setlocale(LC_ALL, "C.UTF-8");
}

#define WEXO_DIALOG_TEST_MAIN(TestObject)                                \
    int main(int argc, char** argv) {                                    \
        PinTestEnvironment();                                            \
        QApplication app(argc, argv);                                    \
        wexo::LoadLanguageTableFromText(0, wexo::BuiltinLanguageText()); \
        TestObject test;                                                 \
        return QTest::qExec(&test, argc, argv);                          \
    }

// Settings (registry file, autostart entries) in a folder of their own.
struct PrivateSettings {
    wexo::test::TempDir dir;
    wexo::test::ScopedEnv config{"XDG_CONFIG_HOME", dir.File("config")};
};

// Answers the program's message boxes (and, when asked, its other prompts)
// as they come up, in order (OK when nothing was queued), and remembers what
// they said.
class MessageAnswerer : public QObject {
public:
    struct Message {
        QString className;
        QString caption;
        QString text;
        bool bCancelShown = false;
        bool bWarning = false;
    };

    MessageAnswerer() {
        connect(&m_timer, &QTimer::timeout, this, &MessageAnswerer::Poll);
        m_timer.start(5);
    }

    void Queue(int answer) { m_answers.push_back(answer); }
    // Answers every prompt, not only message boxes, except those of the
    // classes left alone (a progress dialog that ends by itself).
    void AnswerEveryPrompt(QStringList leftAlone = {}) {
        m_bEveryPrompt = true;
        m_leftAlone = std::move(leftAlone);
    }
    // Runs when a message comes up, before it is answered.
    std::function<void(const Message&)> onShown;

    const std::vector<Message>& Seen() const { return m_seen; }
    QStringList Texts() const {
        QStringList texts;
        for (const Message& m : m_seen) texts << m.text;
        return texts;
    }

private:
    void Poll() {
        auto* box = m_bEveryPrompt
                        ? qobject_cast<CPromptDlg*>(QApplication::activeModalWidget())
                        : qobject_cast<CReminderTextDlg*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        const QString className = QString::fromLatin1(box->metaObject()->className());
        if (m_leftAlone.contains(className)) return;
        Message message;
        message.className = className;
        message.caption = box->windowTitle();
        message.text = box->MessageText();
        message.bCancelShown =
            box->Button(kWxIdCancel) && box->Button(kWxIdCancel)->isVisibleTo(box);
        message.bWarning = box->HasIcon();
        m_seen.push_back(message);
        if (onShown) onShown(message);
        int answer = kWxIdOk;
        if (!m_answers.empty()) {
            answer = m_answers.front();
            m_answers.pop_front();
        }
        box->done(answer);
    }

    QTimer m_timer;
    bool m_bEveryPrompt = false;
    QStringList m_leftAlone;
    std::deque<int> m_answers;
    std::vector<Message> m_seen;
};

// Catches what the dialogs open in the browser, for its lifetime.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher();
    ~UrlCatcher() override;
    QList<QUrl> opened;

public slots:
    void Open(const QUrl& url);
};

// The accessible name of a widget as assistive technology reads it.
inline QString AccessibleName(QWidget* widget) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// Every control of a window that takes the keyboard focus, in Tab order,
// with its accessible name.
inline std::vector<std::pair<QWidget*, QString>> FocusChain(QWidget* window) {
    std::vector<std::pair<QWidget*, QString>> chain;
    QWidget* w = window->nextInFocusChain();
    while (w && w != window) {
        if (w->isVisibleTo(window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            !w->focusProxy() && w->window() == window)
            chain.emplace_back(w, AccessibleName(w));
        w = w->nextInFocusChain();
    }
    return chain;
}
