// The login dialog against a real wexo-server: each refusal with its
// message, the change of account, auto login with and without a secret
// service, the re-login prompt, the network panel and the account pages.
#include <QCheckBox>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <memory>

#include "account/login_dlg.h"
#include "dialog_test_support.h"
#include "servertest/server_process.h"
#include "session/account.h"
#include "session/session.h"
#include "settings/secret_store.h"
#include "settings/session_account.h"
#include "settings/user_setting.h"
#include "setup/net_setting_panel.h"
#include "sync/http_client.h"
#include "sync/sync_engine.h"
#include "uikit/button_html_link.h"
#include "uikit/wx_bitmap_button.h"
#include "uikit/wx_edit.h"
#include "uikit/wx_static.h"

using wexo::test::ServerProcess;
using wexo::test::TempDir;

namespace {

// The tests expect the forgotten-password and registration pages under this address.
const char* const kAccountSite = "https://accounts.example";

// Turns a UTF-8 text of the language table into a QString for comparisons.
QString Text(const char* key) {
    return QString::fromUtf8(key);
}

// Calls Wait until the sync event no longer reads as set, so a sync requested by an earlier test
// cannot pass a later IsSet check.
void DrainSyncEvent() {
    while (wexo::g_hSyncEvent.IsSet()) wexo::g_hSyncEvent.Wait([] { return false; });
}

}  // namespace

class LoginDialogTest : public QObject {
    Q_OBJECT
private slots:
    // One server runs for the whole test object: certificates in "pki", then init, two users (ann
    // and bob) and start. Each step stops the run with the server's own explanation in why.
    void initTestCase() {
        std::string why;
        std::filesystem::create_directories(m_serverDir.File("pki"));
        QVERIFY2(wexo::test::MakeTestCertificates(m_serverDir.File("pki"), m_certs, &why),
                 why.c_str());
        m_server = std::make_unique<ServerProcess>(m_serverDir.File("server"), m_certs);
        QVERIFY2(m_server->Init(&why), why.c_str());
        QVERIFY2(m_server->AddUser("ann", "ann@example.com", "pw-ann-secret", &why), why.c_str());
        QVERIFY2(m_server->AddUser("bob", "bob@example.com", "pw-bob-secret", &why), why.c_str());
        QVERIFY2(m_server->Start(&why), why.c_str());
    }
    // HTTP connections are closed before the server process goes away.
    void cleanupTestCase() {
        wexo::CloseHttpConnections();
        m_server.reset();
    }

    // Each test gets its own settings folder and an in-memory secret store, no saved account,
    // password or auto login, no pending sync request, and a session pointed at the running
    // server.
    void init() {
        m_settings = std::make_unique<PrivateSettings>();
        m_memory = std::make_unique<wexo::MemorySecretStore>();
        // The scoped store refers to *m_memory, so m_memory must outlive it; cleanup resets them
        // in the opposite order.
        m_secrets = std::make_unique<wexo::ScopedSecretStore>(*m_memory);
        SetSessionAccount("");
        SetSessionPassword("");
        g_bAutoLogin = 0;
        DrainSyncEvent();
        OpenSession(true);
    }
    void cleanup() {
        wexo::CloseHttpConnections();
        // The session is dropped after its connections are closed and before the secret store and
        // settings it may use are removed.
        m_session.reset();
        m_secrets.reset();
        m_memory.reset();
        m_settings.reset();
        SetSessionAccount("");
        SetSessionPassword("");
    }

    void shouldRefuseWithTheMessageOfEachFailure_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("message");
        // Each row gives the typed account and password, whether the service can be reached, and
        // the one warning text expected.
        QTest::newRow("no account") << ""
                                    << "pw" << true << Text(wexo::lpWxUERequired);
        QTest::newRow("no password") << "ann"
                                     << "" << true << Text(wexo::lpWxPasswordRequired);
        // Refused before any request: the unreachable service is not asked.
        QTest::newRow("a blank in the account")
            << "ann smith"
            << "pw" << false << Text(wexo::lpWxIncorrentUserorPw);
        QTest::newRow("a wrong password")
            << "ann"
            << "not-her-password" << true << Text(wexo::lpWxIncorrentUserorPw);
        QTest::newRow("an unknown account")
            << "nobody"
            << "pw-ann-secret" << true << Text(wexo::lpWxIncorrentUserorPw);
        // The right password for ann against an unreachable service gives the no-network text.
        QTest::newRow("no network") << "ann"
                                    << "pw-ann-secret" << false << Text(wexo::lpWxNoNetwork);
    }
    void shouldRefuseWithTheMessageOfEachFailure() {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(bool, reachable);
        QFETCH(QString, message);
        // Replaces the session made by init with one that is or is not reachable, as the row asks.
        OpenSession(reachable);
        MessageAnswerer answerer;
        CLoginDlg dialog(*m_session, false);
        dialog.show();

        Type(dialog, account, password);
        QTest::mouseClick(dialog.LoginButton(), Qt::LeftButton);

        // Exactly one message, with the "Warning" caption and the warning icon, and the dialog
        // stays open for another try.
        QCOMPARE(answerer.Texts(), QStringList{message});
        QCOMPARE(answerer.Seen().front().caption, QStringLiteral("Warning"));
        QVERIFY(answerer.Seen().front().bWarning);
        QVERIFY(dialog.isVisible());
        std::string stored;
        // After any refusal nothing is kept for that account in the secret store: the lookup works
        // but finds an empty password.
        QVERIFY(m_memory->Lookup(account.toStdString(), stored).Ok());
        QCOMPARE(stored, std::string());
    }

    void shouldLogInOnEnterAndKeepThePasswordOnlyInTheSecretStore() {
        MessageAnswerer answerer;
        CLoginDlg dialog(*m_session, false);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        Type(dialog, QStringLiteral("ann"), QStringLiteral("pw-ann-secret"));
        // Auto login is on, so a successful login must keep the password in the secret store and
        // save bAutoLogin as 1.
        dialog.AutoLoginBox()->setChecked(true);

        // Enter in the password field starts the login, with no click on the login button.
        QTest::keyClick(dialog.PasswordEdit(), Qt::Key_Return);

        QVERIFY(answerer.Seen().empty());
        QCOMPARE(dialog.result(), kWxIdOk);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(GetSessionAccount(), std::string("ann"));
        std::string stored;
        QVERIFY(m_memory->Lookup("ann", stored).Ok());
        QCOMPARE(stored, std::string("pw-ann-secret"));
        UserSetting record;
        QVERIFY(LoadUserSetting(record));
        QCOMPARE(record.bAutoLogin, 1);
        // There was no earlier account, so no data was wiped.
        QVERIFY(!dialog.ResetDone());
    }

    // The saved account fills the account field, and the focus goes straight to the password.
    void shouldStartWithTheLastAccount() {
        SetSessionAccount("ann");
        CLoginDlg dialog(*m_session, false);
        QCOMPARE(dialog.AccountEdit()->text(), QStringLiteral("ann"));
        QCOMPARE(dialog.focusWidget(), dialog.PasswordEdit());
    }

    // ann is logged in with one task; logging in as bob must first ask before her data is wiped,
    // first answered with Cancel and then with OK.
    void shouldAskBeforeWipingTheDataOfTheLastAccount() {
        LogInDirectly("ann", "pw-ann-secret");
        AddTask("ann's task");
        MessageAnswerer answerer;
        // Only the first message gets Cancel; every later one is answered with OK.
        answerer.Queue(kWxIdCancel);
        CLoginDlg dialog(*m_session, false);
        dialog.show();
        Type(dialog, QStringLiteral("bob"), QStringLiteral("pw-bob-secret"));

        QTest::mouseClick(dialog.LoginButton(), Qt::LeftButton);

        // Cancel: nothing changed, nothing more said.
        QCOMPARE(answerer.Texts(), QStringList{Text(wexo::lpWxRemoveDataPrompt)});
        QCOMPARE(answerer.Seen().front().caption, QStringLiteral("Warning"));
        QVERIFY(answerer.Seen().front().bCancelShown);
        QVERIFY(dialog.isVisible());
        QCOMPARE(m_session->Store().ActiveTasks().size(), size_t(1));
        QCOMPARE(GetSessionAccount(), std::string("ann"));
        // After Cancel no sync was requested either.
        QVERIFY(!wexo::g_hSyncEvent.IsSet());

        // OK: wiped, logged in, told once the dialog is gone, and a sync asked for.
        bool shownWhileOpen = true;
        // onShown runs before the message is answered, so it records whether the login dialog was
        // still visible when the "data removed" notice came up.
        answerer.onShown = [&](const MessageAnswerer::Message& m) {
            if (m.text == Text(wexo::lpWxRemoveData)) shownWhileOpen = dialog.isVisible();
        };
        QTest::mouseClick(dialog.LoginButton(), Qt::LeftButton);

        // The wipe prompt came once per click, then the notice that the data was removed.
        QCOMPARE(answerer.Texts(),
                 (QStringList{Text(wexo::lpWxRemoveDataPrompt), Text(wexo::lpWxRemoveDataPrompt),
                              Text(wexo::lpWxRemoveData)}));
        // The removal notice comes only after the login dialog has closed.
        QVERIFY(!shownWhileOpen);
        QCOMPARE(dialog.result(), kWxIdOk);
        QVERIFY(dialog.ResetDone());
        QCOMPARE(m_session->Store().ActiveTasks().size(), size_t(0));
        QCOMPARE(GetSessionAccount(), std::string("bob"));
        // Logging in as bob requested a sync, which the sync event shows.
        QVERIFY(wexo::g_hSyncEvent.IsSet());
    }

    // Logging in again as the same account asks nothing and keeps the existing task.
    void shouldAskNothingWhenTheSameAccountLogsInAgain() {
        LogInDirectly("ann", "pw-ann-secret");
        AddTask("kept");
        MessageAnswerer answerer;
        CLoginDlg dialog(*m_session, false);
        dialog.show();
        Type(dialog, QStringLiteral("ann"), QStringLiteral("pw-ann-secret"));

        QTest::mouseClick(dialog.LoginButton(), Qt::LeftButton);

        QVERIFY(answerer.Seen().empty());
        QCOMPARE(dialog.result(), kWxIdOk);
        QCOMPARE(m_session->Store().ActiveTasks().size(), size_t(1));
    }

    void shouldSayWhyAutoLoginIsOffWhenNoSecretServiceAnswers() {
        // Every secret store call now fails as if no secret service were running.
        m_memory->SetFailure({WX_E_SECRET_UNAVAILABLE, "no service"});
        CLoginDlg dialog(*m_session, false);
        dialog.show();
        Type(dialog, QStringLiteral("ann"), QStringLiteral("pw-ann-secret"));

        dialog.AutoLoginBox()->click();

        // Turning auto login on fails: the box stays unchecked and the info line, which must fit
        // its space, says why.
        QVERIFY(!dialog.AutoLoginBox()->isChecked());
        QCOMPARE(AccessibleName(dialog.InfoText()), Text(wexo::lpWxSecretUnavailable));
        QVERIFY(dialog.InfoText()->ComputeTextLayout().bFits);

        // The service answers again: the line goes.
        m_memory->SetFailure({});
        dialog.AutoLoginBox()->click();
        QVERIFY(dialog.AutoLoginBox()->isChecked());
        QCOMPARE(dialog.InfoText()->Text(), QString());
    }

    // Auto login is checked while the store works; the store fails only at the login itself. The
    // login still succeeds, one message says the store is locked, and auto login is saved as off.
    void shouldLogInAndSayAutoLoginIsOffWhenThePasswordCannotBeKept() {
        MessageAnswerer answerer;
        CLoginDlg dialog(*m_session, false);
        dialog.show();
        Type(dialog, QStringLiteral("ann"), QStringLiteral("pw-ann-secret"));
        dialog.AutoLoginBox()->click();
        m_memory->SetFailure({WX_E_SECRET_LOCKED, "locked"});

        QTest::mouseClick(dialog.LoginButton(), Qt::LeftButton);

        QCOMPARE(dialog.result(), kWxIdOk);
        QCOMPARE(answerer.Texts(), QStringList{Text(wexo::lpWxSecretLocked)});
        UserSetting record;
        QVERIFY(LoadUserSetting(record));
        QCOMPARE(record.bAutoLogin, 0);
    }

    void shouldAskOnlyForThePasswordWhenTheServiceRejectedIt() {
        // The service cannot be reached: the re-login prompt asks it nothing.
        LogInDirectly("ann", "pw-ann-secret", true);
        OpenSession(false);
        MessageAnswerer answerer;
        bool ok = false;
        // RunReloginPrompt blocks in a modal dialog, so this zero timer runs inside it: it checks
        // the re-login layout, types a new password and presses Enter.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CLoginDlg*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QVERIFY(dialog->ReloginMode());
            QVERIFY(!dialog->AccountEdit()->isEnabled());
            QCOMPARE(dialog->AccountEdit()->text(), QStringLiteral("ann"));
            QVERIFY(!dialog->AutoLoginBox()->isVisible());
            QVERIFY(!dialog->ForgotLink()->isVisible());
            QVERIFY(!dialog->RegisterLink()->isVisible());
            // In re-login mode there is no network toggle at all, so NetToggle gives null.
            QVERIFY(!dialog->NetToggle());
            QCOMPARE(dialog->focusWidget(), dialog->PasswordEdit());
            QCOMPARE(AccessibleName(dialog->InfoText()), Text(wexo::lpWxReloginInfo));
            dialog->PasswordEdit()->setText(QStringLiteral("new-password"));
            QTest::keyClick(dialog->PasswordEdit(), Qt::Key_Return);
        });

        ok = RunReloginPrompt(*m_session, nullptr);

        // The re-login succeeds although the service is unreachable, shows no message, and the new
        // password replaces the old one in the secret store.
        QVERIFY(ok);
        QVERIFY(answerer.Seen().empty());
        QCOMPARE(GetSessionAccount(), std::string("ann"));
        std::string stored;
        QVERIFY(m_memory->Lookup("ann", stored).Ok());
        QCOMPARE(stored, std::string("new-password"));
    }

    // Escape closes the re-login prompt: RunReloginPrompt returns false and the stored password is
    // unchanged.
    void shouldLeaveThePasswordAloneWhenTheReloginIsCancelled() {
        LogInDirectly("ann", "pw-ann-secret", true);
        QTimer::singleShot(0, [] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });

        QVERIFY(!RunReloginPrompt(*m_session, nullptr));

        std::string stored;
        QVERIFY(m_memory->Lookup("ann", stored).Ok());
        QCOMPARE(stored, std::string("pw-ann-secret"));
    }

    void shouldGrowForTheNetworkPanelAndShrinkAgain() {
        CLoginDlg dialog(*m_session, false);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.height(), CLoginDlg::kHeight);
        QVERIFY(!dialog.NetPanel()->isVisible());

        dialog.NetToggle()->click();

        // Opening the panel adds kNetHeight to the dialog's height.
        QCOMPARE(dialog.height(), CLoginDlg::kHeight + CLoginDlg::kNetHeight);
        QVERIFY(dialog.NetPanel()->isVisible());
        // The panel sits just below the base dialog at x 50, and its width kWidth - 52 and height
        // kNetHeight - 2 leave 2 px free at the right and bottom edges.
        QCOMPARE(dialog.NetPanel()->geometry(),
                 QRect(50, CLoginDlg::kHeight, CLoginDlg::kWidth - 52, CLoginDlg::kNetHeight - 2));
        // No CA file has been chosen yet.
        QVERIFY(!dialog.NetPanel()->HasCaFile());

        // Closing the panel gives back exactly the base height.
        dialog.NetToggle()->click();

        QCOMPARE(dialog.height(), CLoginDlg::kHeight);
        QVERIFY(!dialog.NetPanel()->isVisible());
    }

    // The saved connection is a mode-1 setting with old host and port. The panel is switched to
    // mode 2 with a host but an empty port, then a login is tried.
    void shouldKeepTheConnectionWhenTheProxyLacksItsPort() {
        SaveConnection(1, "old.example", "8080");
        MessageAnswerer answerer;
        CLoginDlg dialog(*m_session, false);
        dialog.show();
        dialog.NetToggle()->click();
        dialog.NetPanel()->Mode(2)->click();
        dialog.NetPanel()->HostEdit()->setText(QStringLiteral("proxy.example"));
        dialog.NetPanel()->PortEdit()->clear();
        Type(dialog, QStringLiteral("ann"), QStringLiteral("pw-ann-secret"));

        QTest::mouseClick(dialog.LoginButton(), Qt::LeftButton);

        // The incomplete proxy gives one proxy message, but the login still succeeds and the saved
        // settings keep the old connection.
        QCOMPARE(answerer.Texts(), QStringList{CSetupNetSetting::ProxyMessage()});
        QCOMPARE(dialog.result(), kWxIdOk);
        UserSetting record;
        QVERIFY(LoadUserSetting(record));
        QCOMPARE(record.nProxyMode, 1);
        QCOMPARE(ProxyHostText(record), std::string("old.example"));
        QCOMPARE(ProxyPortText(record), std::string("8080"));
    }

    void shouldAskTheServiceThroughTheProxyOfThePanel() {
        SaveConnection(1, "", "");
        MessageAnswerer answerer;
        CLoginDlg dialog(*m_session, false);
        dialog.show();
        dialog.NetToggle()->click();
        dialog.NetPanel()->Mode(2)->click();
        // Nothing listens there: the request cannot get through.
        dialog.NetPanel()->HostEdit()->setText(QStringLiteral("127.0.0.1"));
        dialog.NetPanel()->PortEdit()->setText(QStringLiteral("1"));
        Type(dialog, QStringLiteral("ann"), QStringLiteral("pw-ann-secret"));

        QTest::mouseClick(dialog.LoginButton(), Qt::LeftButton);

        // The login fails with the no-network text, so the request went through the panel's proxy;
        // that proxy is saved anyway, and auto login stays off.
        QCOMPARE(answerer.Texts(), QStringList{Text(wexo::lpWxNoNetwork)});
        UserSetting record;
        QVERIFY(LoadUserSetting(record));
        QCOMPARE(record.nProxyMode, 2);
        QCOMPARE(ProxyHostText(record), std::string("127.0.0.1"));
        QCOMPARE(ProxyPortText(record), std::string("1"));
        QCOMPARE(record.bAutoLogin, 0);
    }

    void shouldOpenTheAccountPagesOfTheService() {
        // Catches the links the dialog opens, so no browser starts.
        UrlCatcher urls;
        CLoginDlg dialog(*m_session, false);
        dialog.show();

        QTest::mouseClick(dialog.ForgotLink(), Qt::LeftButton);
        QTest::mouseClick(dialog.RegisterLink(), Qt::LeftButton);

        // The forgotten-password link opens /forget_password and the registration link /register
        // under the account site, in that order, and the dialog stays open.
        QCOMPARE(urls.opened, (QList<QUrl>{QUrl(QString(kAccountSite) + "/forget_password"),
                                           QUrl(QString(kAccountSite) + "/register")}));
        QVERIFY(dialog.isVisible());
    }

    void shouldEndWithCancelOnEscape() {
        CLoginDlg dialog(*m_session, false);
        QTimer::singleShot(0, &dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
        // Escape ends the dialog with kWxIdCancel.
        QCOMPARE(dialog.exec(), kWxIdCancel);
    }

    void shouldNameEveryControlInTabOrder() {
        CLoginDlg dialog(*m_session, false);
        dialog.show();
        // The network panel is opened, so its controls join the Tab order as well.
        dialog.NetToggle()->click();
        QStringList names;
        for (const auto& [widget, name] : FocusChain(&dialog)) {
            QVERIFY2(!name.isEmpty(), widget->metaObject()->className());
            names << name;
        }
        const QStringList start{Text(wexo::lpWxUsernameEmail),  Text(wexo::lpWxPassword),
                                Text(wexo::lpWxForgotPassword), Text(wexo::lpWxAutologin),
                                Text(wexo::lpWxLoginButton),    Text(wexo::lpWxGetAccount),
                                Text(wexo::lpWxNetSetting)};
        // The first seven controls come in this fixed order; the proxy control follows somewhere
        // after them.
        QCOMPARE(names.mid(0, start.size()), start);
        QVERIFY(names.contains(Text(wexo::lpWxNetSetting_Proxy)));
    }

private:
    // Closes the old connections and drops the old session before a new data folder replaces the
    // one that session used.
    void OpenSession(bool reachable) {
        wexo::CloseHttpConnections();
        m_session.reset();
        m_dataDir = std::make_unique<TempDir>();
        wexo::SessionOptions options;
        options.sDataDir = m_dataDir->File("data");
        // A reachable session talks to the local server on its port; an unreachable one goes to
        // port 1 on the loopback address, where nothing listens.
        options.commandLine.sApiBase = reachable
                                           ? "https://localhost:" + std::to_string(m_server->Port())
                                           : std::string("https://127.0.0.1:1");
        options.commandLine.sUpdateServer = options.commandLine.sApiBase;
        options.commandLine.sAccountSite = kAccountSite;
        // The extra CA file lets the client trust the test server's certificate.
        options.sExtraCaFile = m_certs.sCaFile;
        m_session = std::make_unique<wexo::Session>(options);
        QCOMPARE(m_session->StartDataLayer(), WX_OK);
    }

    // Sets both fields directly, without key events.
    static void Type(CLoginDlg& dialog, const QString& account, const QString& password) {
        dialog.AccountEdit()->setText(account);
        dialog.PasswordEdit()->setText(password);
    }

    // Logs in through wexo::Login, without the dialog, to set up an earlier account; the test
    // fails unless the outcome is Done.
    void LogInDirectly(const std::string& account, const std::string& password,
                       bool autoLogin = false) {
        wexo::LoginRequest request;
        request.sAccount = account;
        request.sPassword = password;
        request.bAutoLogin = autoLogin;
        QCOMPARE(wexo::Login(*m_session, request).outcome, wexo::LoginOutcome::Done);
    }

    // Adds one task to the inbox, so a later wipe or keep can be seen in the count of active
    // tasks.
    void AddTask(const std::string& title) {
        TaskRecord task;
        task.sTitle = title;
        task.sAttribute = "inbox";
        QCOMPARE(m_session->Store().AddTask(task, true), WX_OK);
    }

    // Saves a connection setting before a dialog opens, so the dialog starts from it.
    static void SaveConnection(int mode, const std::string& host, const std::string& port) {
        UserSetting record;
        record.nProxyMode = mode;
        SetProxyHostText(record, host);
        SetProxyPortText(record, port);
        QVERIFY(SaveUserSetting(record));
    }

    // The server folder, certificates and server live for the whole test object; the fields after
    // them are rebuilt for every test.
    TempDir m_serverDir;
    wexo::test::TestCertificates m_certs;
    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<PrivateSettings> m_settings;
    std::unique_ptr<wexo::MemorySecretStore> m_memory;
    std::unique_ptr<wexo::ScopedSecretStore> m_secrets;
    std::unique_ptr<TempDir> m_dataDir;
    // Declared last, so it is destroyed before the data folder and the secret store it may use.
    std::unique_ptr<wexo::Session> m_session;
};

// Builds the test's main with a fixed time zone and locale and the built-in language table.
WEXO_DIALOG_TEST_MAIN(LoginDialogTest)
#include "login_dialog_test.moc"
