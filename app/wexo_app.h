#pragma once

#include <QApplication>
#include <functional>
#include <memory>

#include "command_line.h"
#include "main_window.h"

namespace wexo {

class GlobalHotkeys;
class ReminderNotifications;
class SingleInstance;
class SyncBridge;
class SystemEvents;

// The dialogs the session loop runs, from the program's windows library.
struct AppDialogs {
    // The start-up login; true when an account is logged in.
    std::function<bool(Session& session)> login;
    // The re-login prompt the sync worker asks for (on this thread).
    std::function<bool(Session& session, QWidget* owner)> relogin;
    // The main window's own dialogs for one session.
    std::function<MainWindowDialogs(Session& session, CWexoDlg& window)> windowDialogs;
    // A message to the user (the migration's success).
    std::function<void(const QString& text)> message;
};

// A command line that is answered on the terminal alone (help, version,
// a wrong option): the exit status after printing the answer, -1 for any
// other. It needs no display, so it comes before the application object.
int AnswerOnTheTerminal(const CommandLine& line);

// Cancels every modal dialog that is open (the program is asked to end).
void EndModalDialogs();

// The program: language, one instance per user, the session loop (data
// layer, login unless auto-login, the legacy database's migration, the
// main window, the data layer closed again, a new session after a
// logout), and at the end a verified update installed.
class CWexoApp : public QApplication {
    Q_OBJECT
public:
    CWexoApp(int& argc, char** argv);
    ~CWexoApp() override;

    int Run(const AppDialogs& dialogs);

private:
    int RunSession(const AppDialogs& dialogs, bool first, bool& relogin, bool& restart);
    void HandleStart(const CommandLine& line, const QByteArray& token);

    CommandLine m_line;
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<SyncBridge> m_bridge;
    std::unique_ptr<GlobalHotkeys> m_hotkeys;
    std::unique_ptr<ReminderNotifications> m_notifications;
    std::unique_ptr<SystemEvents> m_events;
    CWexoDlg* m_pWindow = nullptr;
    bool m_bTerminate = false;
};

}  // namespace wexo
