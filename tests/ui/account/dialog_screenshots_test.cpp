// Every dialog of this part of the program in English and in Simplified
// Chinese, drawn at 1x and 2x: no text may be cut off and no two controls
// may lie on top of each other. With WEXO_SCREENSHOT_DIR set, the pictures
// are written there for people to look at.
#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <memory>

#include "account/login_dlg.h"
#include "account/logout_dlg.h"
#include "account/sync_dlg.h"
#include "dialog_test_support.h"
#include "reminder/reminder_dlg.h"
#include "reminder/reminder_text_dlg.h"
#include "session/session.h"
#include "settings/secret_store.h"
#include "settings/session_account.h"
#include "settings/user_setting.h"
#include "setup/about_dlg.h"
#include "setup/net_setting_panel.h"
#include "setup/setup_dlg.h"
#include "setup/shortcut_panel.h"
#include "store/records.h"
#include "sync/net_status.h"
#include "sync/sync_engine.h"
#include "uikit/button_html_link.h"
#include "uikit/wx_bitmap_button.h"
#include "uikit/wx_edit.h"
#include "uikit/wx_static.h"

namespace {

// Setup host whose hotkey registration fails and which reports that global keys cannot be grabbed,
// so the "settings-shortcuts-nograb" shot draws the shortcuts page in that state; sync minutes are
// ignored.
class NoGrabHost : public SetupHost {
public:
    bool RegisterHotkey(int, StoredHotkey) override { return false; }
    bool CanGrabGlobalKeys() const override { return false; }
    void SetSyncMinutes(std::uint16_t) override {}
};

// What does not fit in a window, one line per fault.
QStringList LayoutFaults(QWidget* window) {
    // Each visible descendant is checked in turn: it must lie inside the window, and its text must
    // fit by a rule that depends on its type. A second pass then looks for overlapping siblings.
    QStringList faults;
    // A fault names the widget by class and accessible name, for example CWxBitmapButton "OK", so
    // the report can be matched to the picture.
    const auto name = [](QWidget* w) {
        return QStringLiteral("%1 \"%2\"").arg(w->metaObject()->className(), AccessibleName(w));
    };
    const QList<QWidget*> widgets = window->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        // Widgets hidden within this window, such as a collapsed panel, are skipped in both
        // passes.
        if (!w->isVisibleTo(window)) continue;
        // mapTo gives the widget's origin in window coordinates even when it is nested in panels,
        // so the whole rectangle is compared against the window's own rect.
        if (!window->rect().contains(QRect(w->mapTo(window, QPoint(0, 0)), w->size())))
            faults << name(w) + " reaches outside the window";
        if (auto* text = qobject_cast<CWxStatic*>(w)) {
            const CWxStatic::TextLayout layout = text->ComputeTextLayout();
            // The text, prefix included, is measured in a 1<<20 px square, big enough that only
            // its explicit line breaks shape it. A fault is reported if the layout says the text
            // does not fit, or if that height exceeds the rectangle the layout gave it.
            const QRect needed =
                QFontMetrics(layout.font)
                    .boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft | Qt::AlignTop,
                                  text->Prefix() + text->Text());
            if (!layout.bFits || needed.height() > layout.rect.height())
                faults << name(w) + " is cut off";
        } else if (auto* link = qobject_cast<CButtonHtmlLinkCtrl*>(w)) {
            // A link is cut off when it needs more width than it has.
            if (link->sizeHint().width() > link->width()) faults << name(w) + " is cut off";
        } else if (auto* button = qobject_cast<CWxBitmapButton*>(w)) {
            // A button's text must leave 4 px spare: a button 80 px wide may hold at most 76 px of
            // text.
            if (QFontMetrics(button->TextFont()).horizontalAdvance(button->text()) >
                button->width() - 4)
                faults << name(w) + " is cut off";
        } else if (auto* choice = qobject_cast<QAbstractButton*>(w);
                   choice && (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))) {
            if (choice->sizeHint().width() > w->width() ||
                TextSize(choice->font(), choice->text()).height() > w->height())
                faults << name(w) + " is cut off";
        }
    }
    // Controls of one parent never overlap (panels hold their own).
    for (QWidget* a : widgets) {
        // Line edits are left out of the overlap check on either side.
        if (!a->isVisibleTo(window) || qobject_cast<QLineEdit*>(a)) continue;
        for (QWidget* b : widgets) {
            // Comparing pointers with a >= b tests each pair once, and only widgets with the same
            // parent are compared, since a panel's children lie inside the panel by design.
            if (a >= b || !b->isVisibleTo(window) || a->parentWidget() != b->parentWidget())
                continue;
            if (qobject_cast<QLineEdit*>(b)) continue;
            if (a->geometry().intersects(b->geometry())) faults << name(a) + " overlaps " + name(b);
        }
    }
    return faults;
}

// The image has size × scale pixels and that device pixel ratio, so render paints in logical
// coordinates: a 400×300 window at 2.0 gives an 800×600 picture. The transparent fill keeps
// unpainted areas clear.
QImage Draw(QWidget* window, qreal scale) {
    QImage image(window->size() * scale, QImage::Format_ARGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    window->render(&image);
    return image;
}

}  // namespace

class DialogScreenshotsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // When the variable is unset or empty, m_sDir stays empty and no picture is saved; mkpath
        // creates any missing parent folders.
        const QByteArray dir = qgetenv("WEXO_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            m_sDir = QString::fromLocal8Bit(dir);
            QDir().mkpath(m_sDir);
        }
    }

    void shouldFitEveryTextOfEveryDialog_data() {
        // The language number is passed to LoadLanguageTableFromText, and the code ends up in the
        // picture's file name.
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("code");
        QTest::newRow("English") << 0 << "en";
        QTest::newRow("Simplified Chinese") << int(wexo::kLanguageSimplifiedChinese) << "zh";
        QTest::newRow("Traditional Chinese") << int(wexo::kLanguageTraditionalChinese) << "tw";
    }
    void shouldFitEveryTextOfEveryDialog() {
        QFETCH(int, language);
        QFETCH(QString, code);
        // The language is loaded first, so every dialog created below takes its texts in it.
        wexo::LoadLanguageTableFromText(language, wexo::BuiltinLanguageText());
        // The settings folder and the in-memory secret store are local, so nothing written by
        // these dialogs outlives this run.
        PrivateSettings settings;
        wexo::MemorySecretStore memory;
        wexo::ScopedSecretStore secrets(memory);
        UserSetting record;
        // A sync interval and a proxy with host and port are saved, so the sync and network pages
        // are drawn with their fields filled.
        record.wSyncMinutes = 30;
        record.nProxyMode = 2;
        SetProxyHostText(record, "proxy.example");
        SetProxyPortText(record, "3128");
        QVERIFY(SaveUserSetting(record));
        // A current account, so the login dialogs open with an account in place.
        SetSessionAccount("ann");
        wexo::test::TempDir data;
        wexo::SessionOptions options;
        options.sDataDir = data.File("data");
        // Port 1 on the loopback address, where nothing listens, so the session never reaches a
        // real service.
        options.commandLine.sApiBase = "https://127.0.0.1:1";
        options.commandLine.sAccountSite = "https://tasks.example";
        wexo::Session session(options);
        QCOMPARE(session.StartDataLayer(), WX_OK);

        TaskRecord task;
        task.sId = "id";
        // Any language other than 0 gets the Chinese title, so the reminder is drawn with a long
        // text in the language under test.
        task.sTitle = language ? "给客户回电话，确认下周的会议安排"
                               : "Call the customer back about next week's meeting";
        // A fixed start time, so the reminder shows the same time on every run; main pins the time
        // zone to UTC.
        task.tStartAt = 1700000000;

        NoGrabHost noGrab;
        // Each entry pairs a shot name, used in faults and file names, with a factory that builds
        // a fresh window; the loop below owns each window and destroys it after use.
        const std::vector<std::pair<QString, std::function<QWidget*()>>> shots = {
            {"login", [&] { return new CLoginDlg(session, false); }},
            {"login-relogin", [&] { return new CLoginDlg(session, true); }},
            {"login-network",
             [&] {
                 auto* d = new CLoginDlg(session, false);
                 d->ShowNetPanel(true);
                 return d;
             }},
            {"login-secret-line",
             [&] {
                 auto* d = new CLoginDlg(session, false);
                 // The failure is set only while the auto-login box is clicked, so the dialog
                 // shows its "no secret service" line, and is cleared again before any later shot.
                 memory.SetFailure({WX_E_SECRET_UNAVAILABLE, "no service"});
                 d->AutoLoginBox()->click();
                 memory.SetFailure({});
                 return d;
             }},
            {"logout", [] { return new CLogoutDlg(CLogoutDlg::kFirstQuestion); }},
            {"logout-failed", [] { return new CLogoutDlg(CLogoutDlg::kAfterFailedSync); }},
            {"sync-progress",
             [] {
                 // The start callback runs when the dialog is shown and reports 3 of 7 sent; the
                 // Tick in the loop then draws that progress.
                 auto* d = new CSyncDlg([] {
                     wexo::g_nPushTotal = 7;
                     wexo::g_nPushDone = 3;
                     g_nLastNetError = 0;
                 });
                 return d;
             }},
            {"reminder", [&] { return new CReminderDlg(task, nullptr); }},
            {"reminder-text",
             [] { return new CReminderTextDlg(QString::fromUtf8(wexo::lpWxRemoveDataPrompt)); }},
            {"message-warning",
             [] {
                 auto* d = new CReminderTextDlg(QString::fromUtf8(wexo::lpWxIncorrentUserorPw));
                 d->SetCaption(QStringLiteral("Warning"));
                 d->SetWarning();
                 d->SetOkOnly();
                 return d;
             }},
            {"settings-general", [] { return Settings(nullptr, CSetupDlg::kGeneral); }},
            {"settings-shortcuts", [] { return Settings(nullptr, CSetupDlg::kShortcuts); }},
            {"settings-shortcuts-nograb", [&] { return Settings(&noGrab, CSetupDlg::kShortcuts); }},
            {"settings-sync", [] { return Settings(nullptr, CSetupDlg::kSync); }},
            {"settings-network", [] { return Settings(nullptr, CSetupDlg::kNetwork); }},
            {"about",
             [] {
                 return new CAboutDlg(QStringLiteral("0.9.0"),
                                      LoadAboutLinks("https://tasks.example"));
             }},
        };

        QStringList faults;
        for (const auto& [shotName, make] : shots) {
            std::unique_ptr<QWidget> window(make());
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            // The sync dialog updates only on a Tick, so one Tick is forced before it is measured
            // and drawn.
            if (auto* sync = qobject_cast<CSyncDlg*>(window.get())) sync->Tick();
            // Faults from every shot are collected and reported together at the end, so one run
            // lists all of them.
            for (const QString& fault : LayoutFaults(window.get()))
                faults << shotName + ": " + fault;
            for (qreal scale : {1.0, 2.0}) {
                const QImage image = Draw(window.get(), scale);
                QCOMPARE(image.size(), window->size() * scale);
                if (!m_sDir.isEmpty())
                    QVERIFY(image.save(QStringLiteral("%1/%2-%3@%4x.png")
                                           .arg(m_sDir, shotName, code)
                                           .arg(int(scale))));
            }
            window->close();
        }
        // The sync shot's counters and the account are reset, so the next language row starts
        // clean.
        wexo::g_nPushTotal = -1;
        wexo::g_nPushDone = -1;
        SetSessionAccount("");
        // All faults are printed one per line when the check fails.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Language 0 is loaded back, so anything that runs after this test object finds the default
    // table.
    void cleanupTestCase() { wexo::LoadLanguageTableFromText(0, wexo::BuiltinLanguageText()); }

private:
    // Builds a setup dialog on the given host (null in most shots) and opens the requested page.
    static QWidget* Settings(SetupHost* host, int page) {
        auto* dialog = new CSetupDlg(host);
        dialog->ShowPage(page);
        return dialog;
    }

    // Folder for the pictures; empty means none are written.
    QString m_sDir;
};

WEXO_DIALOG_TEST_MAIN(DialogScreenshotsTest)
#include "dialog_screenshots_test.moc"
