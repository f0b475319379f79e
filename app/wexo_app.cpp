/*
 * Runs the program: command-line answers, the single-instance check, then one or more sessions,
 * each a login followed by the main window's event loop. Run() repeats RunSession() while the user
 * logs out and logs in again, and after the last session it may start a new process and install a
 * pending update. m_pWindow points at the current window only while its loop runs, and
 * HandleStart, the system events and the session-end hook all check it first.
 */
#include "wexo_app.h"

#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <cerrno>
#include <cstdio>

#include "crash/crash_handler.h"
#include "hotkeys.h"
#include "lang/language_table.h"
#include "notifications.h"
#include "placement.h"
#include "settings/language_choice.h"
#include "settings/session_account.h"
#include "settings/stored_account.h"
#include "settings/user_setting.h"
#include "single_instance.h"
#include "sync/sync_engine.h"
#include "sync_bridge.h"
#include "system_events.h"
#include "update/self_update.h"
#include "view/multi_list_view.h"
#include "view/schedule_list.h"

namespace wexo {

namespace {

constexpr const char* kVersion = "0.9.0";

void Print(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

}  // namespace

void EndModalDialogs() {
    // Each runs a loop of its own that would hold the program until a
    // person answers; cancelled as their Cancel buttons would, innermost
    // first.
    QWidget* last = nullptr;
    while (QWidget* modal = QApplication::activeModalWidget()) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        // The loop stops when the modal widget is not a dialog, or when reject() left the same
        // dialog on top, which would otherwise loop forever.
        if (!dialog || dialog == last) break;
        last = dialog;
        dialog->reject();
    }
}

int AnswerOnTheTerminal(const CommandLine& line) {
    if (!line.sError.isEmpty()) {
        std::fprintf(stderr, "wexo: %s (wexo --help tells the options)\n",
                     line.sError.toLocal8Bit().constData());
        return 2;
    }
    if (line.bHelp) {
        Print(CommandLineHelp());
        return 0;
    }
    if (line.bVersion) {
        Print(QStringLiteral("wexo %1\n").arg(QString::fromLatin1(kVersion)));
        return 0;
    }
    // A return of -1 means no answer was due and the program goes on; 2 marks a command-line
    // error, and 0 follows help or version.
    return -1;
}

CWexoApp::CWexoApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("wexo"));
    setApplicationVersion(QString::fromLatin1(kVersion));
    setDesktopFileName(QStringLiteral("io.github.wexo.Wexo"));
    // The program ends through its own session loop, not when the last window closes.
    setQuitOnLastWindowClosed(false);
}

CWexoApp::~CWexoApp() = default;

int CWexoApp::Run(const AppDialogs& dialogs) {
    m_line = ParseCommandLine(arguments());
    if (const int status = AnswerOnTheTerminal(m_line); status >= 0) return status;
    // The language first: a second start shows its messages in it too.
    LoadLanguageTable(ChooseLanguage());

    m_instance = std::make_unique<SingleInstance>();
    if (!m_instance->BecomeFirst()) {
        const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
        // The first instance receives these words and the activation token through startRequested;
        // this start exits 0 if it answered and 1 otherwise.
        if (m_instance->HandOver(arguments(), token)) return 0;
        std::fprintf(stderr, "wexo: another Wexo is running but does not answer\n");
        return 1;
    }
    connect(m_instance.get(), &SingleInstance::startRequested, this,
            [this](const QStringList& words, const QByteArray& token) {
                HandleStart(ParseCommandLine(words), token);
            });

    UserSetting setting;
    if (LoadUserSetting(setting) && setting.dwVersion != kUserSettingVersion) {
        setting.dwVersion = kUserSettingVersion;
        SaveUserSetting(setting);
    }

    m_bridge = std::make_unique<SyncBridge>();
    m_hotkeys = std::make_unique<GlobalHotkeys>();
    m_notifications = std::make_unique<ReminderNotifications>();
    m_events = std::make_unique<SystemEvents>();
    connect(m_events.get(), &SystemEvents::terminateRequested, this, [this] {
        m_bTerminate = true;
        EndModalDialogs();
        if (m_pWindow) m_pWindow->EndSession();
    });
    connect(m_events.get(), &SystemEvents::resumed, this, [this] {
        if (!m_pWindow) return;
        m_pWindow->CheckReminders();
        m_pWindow->ManualSync();
    });
    // The desktop's session ends: what is typed is saved, nothing is vetoed.
    connect(this, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
        if (m_pWindow) {
            m_pWindow->ListPage().View().CloseEditor();
            SavePlacement(PlacementOf(*m_pWindow));
        }
    });

    bool restart = false;
    bool first = true;
    // A logout without termination starts another session. A restart, a declined login or any
    // other ending leaves the loop, and a non-zero status, such as 3 for a data folder in use, is
    // returned at once.
    while (!m_bTerminate) {
        bool relogin = false;
        const int status = RunSession(dialogs, first, relogin, restart);
        if (status != 0) return status;
        first = false;
        if (!relogin || restart) break;
    }
    // The restarted program is started detached, without the original arguments.
    if (restart) QProcess::startDetached(applicationFilePath(), {});
    // A verified new version replaces the program once nothing runs.
    InstallPendingUpdate();
    return 0;
}

int CWexoApp::RunSession(const AppDialogs& dialogs, bool first, bool& relogin, bool& restart) {
    m_bridge->Restart();
    SessionOptions options;
    options.sDataDir = m_line.sDataDir.toStdString();
    options.commandLine = m_line.addresses;
    options.sExtraCaFile = m_line.sCaFile.toStdString();
    options.sVersion = kVersion;
    options.report = m_bridge.get();
    // This runs on the sync worker's thread and blocks there until the prompt set below answers or
    // the session stops.
    options.relogin = [this] { return m_bridge->AskRelogin(); };
    options.threadStart = PrepareThreadForCrashes;
    options.bSelfUpdate = true;
    options.updateDone = [this](const UpdateStatus& status) {
        const QString text = QString::fromStdString(UpdateStatusText(status));
        if (text.isEmpty()) return;
        // updateDone may be called off the user interface thread; invokeMethod with this as
        // context runs the text change on this object's thread.
        QMetaObject::invokeMethod(this, [this, text] {
            if (m_pWindow) m_pWindow->SetStatusText(text);
        });
    };
    Session session(options);
    const WxResult code = session.StartDataLayer();
    // EWOULDBLOCK means another process holds the data folder, and the program exits with 3.
    if (code == EWOULDBLOCK) {
        std::fprintf(
            stderr, "wexo: the data folder %s is in use by %s\n", session.DataDir().c_str(),
            session.LockHolder().empty() ? "another Wexo program" : session.LockHolder().c_str());
        return 3;
    }

    LoadLastLogin();
    if (!g_bAutoLogin) {
        wexo::g_bLoginDlgShown = 1;
        if (!dialogs.login || !dialogs.login(session)) {
            session.StopDataLayer();
            // Returning 0 with relogin still false ends Run's loop, so a declined login quits the
            // program.
            return 0;
        }
    }
    // When the push fails, this branch is left and the session carries on to the main window.
    if (code == WX_S_DB_LEGACY) {
        // The older database's changes go to the service; the program then
        // starts again on the current file.
        if (session.Engine().PushLocalChanges() == WX_OK) {
            if (dialogs.message) dialogs.message(QString::fromUtf8(lpWxUpdateDB));
            session.StopDataLayer(true);
            restart = true;
            return 0;
        }
    }

    CWexoDlg window(session, *m_bridge, *m_hotkeys, *m_notifications, MainWindowDialogs{});
    if (dialogs.windowDialogs) window.SetDialogs(dialogs.windowDialogs(session, window));
    m_pWindow = &window;
    // The prompt refers to this function's local session and window, so it is cleared below before
    // they are destroyed.
    m_bridge->SetPrompt([&session, &window, &dialogs] {
        return dialogs.relogin ? dialogs.relogin(session, &window) : false;
    });

    MainWindowEnd end = MainWindowEnd::Exit;
    QEventLoop loop;
    connect(&window, &CWexoDlg::ended, &loop, [&](MainWindowEnd how) {
        end = how;
        loop.quit();
    });
    // Starting hidden applies only to the first session and only when a tray exists; otherwise the
    // window is shown.
    const bool hidden = first && m_line.bHidden && window.HasTray();
    if (!hidden) window.show();
    window.Start();
    if (first) {
        const CommandLine line = m_line;
        // The call is queued so that the first start's own options act once the event loop runs,
        // the same way a later start's do.
        QTimer::singleShot(0, this, [this, line] { HandleStart(line, QByteArray()); });
    }
    // A termination signal that arrived before this point has already set m_bTerminate, so the
    // window's loop is not entered.
    if (!m_bTerminate) loop.exec();
    m_pWindow = nullptr;
    m_bridge->SetPrompt(nullptr);
    // Wakes a worker waiting in AskRelogin with false before the data layer is stopped.
    m_bridge->Stop();
    session.StopDataLayer();
    // Only a logout not caused by a termination signal asks Run for another session.
    relogin = end == MainWindowEnd::Logout && !m_bTerminate;
    return 0;
}

void CWexoApp::HandleStart(const CommandLine& line, const QByteArray& token) {
    if (!m_pWindow) {
        // Before the main window (the login): that dialog comes to the front.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->raise();
            modal->activateWindow();
        }
        return;
    }
    // Each start triggers one action, checked in this order; a later start with only the hidden
    // option does nothing.
    if (line.bQuickAdd) {
        m_pWindow->ShowQuickAdd(line.sQuickAddText);
    } else if (line.bSync) {
        m_pWindow->ManualSync();
    } else if (line.bShow || !line.bHidden) {
        // A plain second start brings the window up, also from the tray.
        m_pWindow->ShowInFront(token);
    }
}

}  // namespace wexo
