// The whole logout as the main window runs it: which answers log out, what
// the sync before it decides, and that nothing is wiped without a copy.
#include <QTest>
#include <filesystem>
#include <memory>

#include "account/logout_dlg.h"
#include "account/logout_flow.h"
#include "account/sync_dlg.h"
#include "dialog_test_support.h"
#include "session/account.h"
#include "session/session.h"
#include "settings/secret_store.h"
#include "settings/session_account.h"
#include "settings/user_setting.h"
#include "sync/net_status.h"
#include "sync/sync_engine.h"

using wexo::test::TempDir;

namespace {

// Turns a UTF-8 message constant into a QString so it can be compared with what a dialog showed;
// the checks use only its first line, via section('\n', 0, 0).
QString Text(const char* key) {
    return QString::fromUtf8(key);
}

// What the worker would report about the push the progress dialog waits for.
std::function<void()> PushEnds(int total, bool fails) {
    return [total, fails] {
        QTimer::singleShot(10, [total, fails] {
            wexo::g_nPushTotal = total;
            wexo::g_nPushDone = total;
            wexo::g_bPushFailed = fails ? 1 : 0;
            g_nLastNetError = fails ? WX_E_NET_FAILED : WX_OK;
        });
    };
}

}  // namespace

// Each test starts from init's state: a running session for account "ann", a default-built
// UserSetting saved and one active inbox task; cleanup undoes all of it so rows and tests never
// see each other's leftovers.
class LogoutFlowTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_settings = std::make_unique<PrivateSettings>();
        m_memory = std::make_unique<wexo::MemorySecretStore>();
        m_secrets = std::make_unique<wexo::ScopedSecretStore>(*m_memory);
        m_data = std::make_unique<TempDir>();
        wexo::SessionOptions options;
        options.sDataDir = m_data->File("data");
        options.commandLine.sApiBase = "https://127.0.0.1:1";
        m_session = std::make_unique<wexo::Session>(options);
        QCOMPARE(m_session->StartDataLayer(), WX_OK);
        SetSessionAccount("ann");
        QVERIFY(SaveUserSetting(UserSetting{}));
        TaskRecord task;
        task.sTitle = "not sent yet";
        task.sAttribute = "inbox";
        // This single task is what the later checks count: 1 if nothing was wiped, 0 after a
        // logout.
        QCOMPARE(m_session->Store().AddTask(task, true), WX_OK);
    }
    void cleanup() {
        // The session goes first, before the temporary directory holding its data is removed; the
        // push globals and last net error are then put back to their idle values so one test's
        // simulated push cannot leak into the next.
        m_session.reset();
        m_data.reset();
        m_secrets.reset();
        m_memory.reset();
        m_settings.reset();
        SetSessionAccount("");
        wexo::g_nPushTotal = -1;
        wexo::g_nPushDone = -1;
        wexo::g_bPushFailed = 0;
        g_nLastNetError = WX_OK;
    }

    // Each row queues button answers in the order the dialogs ask; pushedTasks -1 means the sync
    // callback must not run, and dialogs lists the dialog classes expected in order, including the
    // sync progress dialog that the test removes before comparing. In the failing rows a second
    // logout dialog asks again, and only kForceLogout there leads to a logout.
    void shouldLogOutOnlyWhenAButtonSaysSo_data() {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("pushedTasks");  // -1: no sync
        QTest::addColumn<bool>("pushFails");
        QTest::addColumn<bool>("loggedOut");
        QTest::addColumn<QStringList>("dialogs");
        const QString logout = QStringLiteral("CLogoutDlg");
        const QString sync = QStringLiteral("CSyncDlg");
        const QString message = QStringLiteral("CReminderTextDlg");
        QTest::newRow("cancel") << QList<int>{CLogoutDlg::kCancel} << -1 << false << false
                                << QStringList{logout};
        QTest::newRow("log out without sync") << QList<int>{CLogoutDlg::kLogout} << -1 << false
                                              << true << QStringList{logout, message};
        QTest::newRow("sync, then log out") << QList<int>{CLogoutDlg::kSyncAndLogout} << 1 << false
                                            << true << QStringList{logout, sync, message};
        QTest::newRow("sync fails, stay logged in")
            << QList<int>{CLogoutDlg::kSyncAndLogout, CLogoutDlg::kStayLoggedIn} << 1 << true
            << false << QStringList{logout, sync, logout};
        QTest::newRow("sync fails, log out all the same")
            << QList<int>{CLogoutDlg::kSyncAndLogout, CLogoutDlg::kForceLogout} << 1 << true << true
            << QStringList{logout, sync, logout, message};
    }
    void shouldLogOutOnlyWhenAButtonSaysSo() {
        QFETCH(QList<int>, answers);
        QFETCH(int, pushedTasks);
        QFETCH(bool, pushFails);
        QFETCH(bool, loggedOut);
        QFETCH(QStringList, dialogs);
        MessageAnswerer answerer;
        // Every prompt except the sync progress dialog gets the next queued answer; that dialog is
        // left to end on its own.
        answerer.AnswerEveryPrompt({QStringLiteral("CSyncDlg")});
        for (int answer : answers) answerer.Queue(answer);
        int syncs = 0;
        const std::function<void()> push = PushEnds(pushedTasks, pushFails);

        const bool result = RunLogout(nullptr, *m_session, [&] {
            ++syncs;
            push();
        });

        QCOMPARE(result, loggedOut);
        // The sync runs exactly once when the row has a push and never otherwise.
        QCOMPARE(syncs, pushedTasks >= 0 ? 1 : 0);
        QStringList seen;
        for (const auto& m : answerer.Seen()) seen << m.className;
        // The progress dialog ends by itself and is not among the answered.
        dialogs.removeAll(QStringLiteral("CSyncDlg"));
        QCOMPARE(seen, dialogs);
        // A logout wipes the one task and clears the account; staying leaves both as init set
        // them.
        QCOMPARE(m_session->Store().ActiveTasks().size(), size_t(loggedOut ? 0 : 1));
        QCOMPARE(GetSessionAccount(), std::string(loggedOut ? "" : "ann"));
        if (loggedOut) {
            // The task was never sent: a copy was kept, and the user told where.
            const QString told = answerer.Seen().back().text;
            QVERIFY2(told.startsWith(Text(wexo::lpWxLogoutCopied).section('\n', 0, 0)),
                     qPrintable(told));
            const QString path = told.section('\n', 1);
            QVERIFY(path.contains(QStringLiteral("wexo.logout-")));
            QVERIFY(std::filesystem::exists(path.toStdString()));
        }
    }

    void shouldStopWhenTheSyncIsCancelled() {
        MessageAnswerer answerer;
        // Here the progress dialog is answered too: the second queued answer cancels it, and the
        // sync callback does nothing, so no push result ever arrives; only the logout and progress
        // dialogs are seen and the task stays.
        answerer.AnswerEveryPrompt();
        answerer.Queue(CLogoutDlg::kSyncAndLogout);
        answerer.Queue(kWxIdCancel);

        QVERIFY(!RunLogout(nullptr, *m_session, [] {}));

        QCOMPARE(answerer.Seen().size(), size_t(2));
        QCOMPARE(answerer.Seen().back().className, QStringLiteral("CSyncDlg"));
        QCOMPARE(m_session->Store().ActiveTasks().size(), size_t(1));
    }

    void shouldWipeNothingAndSaySoWhenNoCopyCanBeMade() {
        // The clock is fixed so that LogoutCopyName computed here gives the same name the logout
        // will try.
        wexo::ManualClock clock(1700000000);
        wexo::ScopedClock useClock(clock);
        // Every name the copy could take is taken.
        const std::string name = wexo::LogoutCopyName(clock.Now());
        // The stem drops the ".db" suffix that the numbered names put back: for a name "X.db" the
        // directories X.db and X-2.db through X-99.db are made, and a directory at a path leaves
        // no room for a file there.
        const std::string stem = name.substr(0, name.size() - 3);
        std::filesystem::create_directory(m_data->File("data/" + name));
        for (int n = 2; n < 100; ++n)
            std::filesystem::create_directory(
                m_data->File("data/" + stem + "-" + std::to_string(n) + ".db"));
        MessageAnswerer answerer;
        answerer.AnswerEveryPrompt();
        answerer.Queue(CLogoutDlg::kLogout);

        const bool result = RunLogout(nullptr, *m_session, [] {});

        // The logout is refused: after the logout dialog a single warning is shown, whose first
        // line matches the copy-failed constant, and the task and account are untouched.
        QVERIFY(!result);
        QCOMPARE(answerer.Seen().size(), size_t(2));
        QVERIFY(answerer.Seen().back().text.startsWith(
            Text(wexo::lpWxLogoutCopyFailed).section('\n', 0, 0)));
        QVERIFY(answerer.Seen().back().bWarning);
        QCOMPARE(m_session->Store().ActiveTasks().size(), size_t(1));
        QCOMPARE(GetSessionAccount(), std::string("ann"));
    }

private:
    // m_secrets wraps *m_memory, so it is declared after it and reset before it in cleanup.
    std::unique_ptr<PrivateSettings> m_settings;
    std::unique_ptr<wexo::MemorySecretStore> m_memory;
    std::unique_ptr<wexo::ScopedSecretStore> m_secrets;
    std::unique_ptr<TempDir> m_data;
    std::unique_ptr<wexo::Session> m_session;
};

WEXO_DIALOG_TEST_MAIN(LogoutFlowTest)
#include "logout_flow_test.moc"
