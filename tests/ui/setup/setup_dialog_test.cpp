// The settings and about dialogs: what they show of the stored settings,
// what OK stores and applies, and what Cancel leaves alone.
#include <QCheckBox>
#include <QRadioButton>
#include <QTest>
#include <filesystem>

#include "dialog_test_support.h"
#include "session/service_settings.h"
#include "settings/autostart.h"
#include "settings/quick_add_setting.h"
#include "settings/registry_file.h"
#include "settings/user_setting.h"
#include "setup/about_dlg.h"
#include "setup/general_panel.h"
#include "setup/hotkey_edit.h"
#include "setup/left_setup_panel.h"
#include "setup/net_setting_panel.h"
#include "setup/setup_dlg.h"
#include "setup/shortcut_panel.h"
#include "setup/sync_panel.h"
#include "uikit/button_html_link.h"
#include "uikit/wx_bitmap_button.h"
#include "uikit/wx_edit.h"
#include "uikit/wx_static.h"

// Registered as a meta-type for QTest's comparison output, as in the hotkey tests.
Q_DECLARE_METATYPE(StoredHotkey)

namespace {

// Modifier pairs used by the stored defaults (Ctrl+Shift) and by the values typed in (Ctrl+Alt).
constexpr std::uint16_t kCtrlShift = kHotkeyControl | kHotkeyShift;
constexpr std::uint16_t kCtrlAlt = kHotkeyControl | kHotkeyAlt;

// Records what the dialog asks of its host. Each RegisterHotkey call is logged in order and
// answered with bAccept. CanGrabGlobalKeys reports bCanGrab, and every sync interval passed on is
// logged.
class RecordingHost : public SetupHost {
public:
    // The defaulted == lets a whole list of calls be compared with one expected vector.
    struct Call {
        int id;
        StoredHotkey hotkey;
        bool operator==(const Call&) const = default;
    };
    // Logs the call before answering, so refused registrations are recorded too.
    bool RegisterHotkey(int id, StoredHotkey hotkey) override {
        calls.push_back({id, hotkey});
        return bAccept;
    }
    bool CanGrabGlobalKeys() const override { return bCanGrab; }
    void SetSyncMinutes(std::uint16_t minutes) override { syncMinutes.push_back(minutes); }

    bool bAccept = true;
    bool bCanGrab = true;
    std::vector<Call> calls;
    std::vector<std::uint16_t> syncMinutes;
};

// Reads the stored record back. qFatal ends the whole run if none exists, so this is only used
// after something has been saved.
UserSetting Saved() {
    UserSetting record;
    if (!LoadUserSetting(record)) qFatal("no settings record");
    return record;
}

// qFatal stops the run, because no later check is meaningful without the record.
void Save(const UserSetting& record) {
    if (!SaveUserSetting(record)) qFatal("cannot write the settings record");
}

// Clicks the dialog's OK button, which runs its store-and-apply path.
void PressOk(CSetupDlg& dialog) {
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
}

// Tells whether the autostart entry exists on disk at the path the settings code uses.
bool AutostartEntryExists() {
    return std::filesystem::exists(wexo::AutostartEntryPath());
}

// The serialized form of a record. Comparing it shows that nothing in the record changed,
// including fields that no test reads one by one.
std::string Bytes(const UserSetting& record) {
    return UserSettingBytes(record);
}

}  // namespace

// Each test works on stored settings that init makes fresh, so no record exists until a test saves
// one.
class SetupDialogTest : public QObject {
    Q_OBJECT
private slots:
    // A new PrivateSettings per test keeps records, autostart entries and service settings from
    // leaking between tests. The running language is reset because several tests set it.
    void init() {
        m_settings = std::make_unique<PrivateSettings>();
        wexo::g_nLanguage = 0;
    }
    void cleanup() {
        m_settings.reset();
        wexo::g_nLanguage = 0;
    }

    // Quick add has a key but no modifiers, so panel 2 shows the default Ctrl+Shift+N. The record
    // sets no language, so radio 2 is checked from the running Simplified Chinese. 30 minutes is
    // sync choice 2. Proxy mode 2 enables the host field. The dialog opens on the General page.
    void shouldShowTheStoredSettings() {
        UserSetting record;
        record.wOpenMods = kCtrlAlt;
        record.wOpenKey = 'O';
        record.wQuickAddKey = 'Q';  // no modifiers: the default shows
        record.wSyncMods = kCtrlShift;
        record.wSyncKey = 'Y';
        record.bAutoStart = 1;
        record.wSyncMinutes = 30;
        record.nProxyMode = 2;
        SetProxyHostText(record, "proxy.example");
        SetProxyPortText(record, "3128");
        Save(record);
        wexo::g_nLanguage = wexo::kLanguageSimplifiedChinese;

        CSetupDlg dialog(nullptr);

        CSetupShortcutPanel* keys = dialog.ShortcutPanel();
        QCOMPARE(keys->Value(1), (StoredHotkey{kCtrlAlt, 'O'}));
        QCOMPARE(keys->Value(2), (StoredHotkey{kCtrlShift, 'N'}));
        QCOMPARE(keys->Value(3), (StoredHotkey{kCtrlShift, 'Y'}));
        QVERIFY(dialog.GeneralPanel()->StartWithSystem()->isChecked());
        QVERIFY(!dialog.GeneralPanel()->AutoLogin()->isChecked());
        QVERIFY(dialog.GeneralPanel()->Language(2)->isChecked());
        QCOMPARE(dialog.SyncPanel()->Choice(), 2);
        QVERIFY(dialog.SyncPanel()->Radio(2)->isChecked());
        CSetupNetSetting* net = dialog.NetPanel();
        QVERIFY(net->Mode(2)->isChecked());
        QCOMPARE(net->HostEdit()->text(), QStringLiteral("proxy.example"));
        QCOMPARE(net->PortEdit()->text(), QStringLiteral("3128"));
        QVERIFY(net->HostEdit()->isEnabled());
        QCOMPARE(dialog.ShownPage(), int(CSetupDlg::kGeneral));
    }

    // An empty but existing record shows the three default hotkeys, and the control spells the
    // first as "Ctrl+Shift+M".
    void shouldShowTheDefaultHotkeysForAnEmptyRecord() {
        Save(UserSetting{});

        CSetupDlg dialog(nullptr);

        QCOMPARE(dialog.ShortcutPanel()->Value(1), (StoredHotkey{kCtrlShift, 'M'}));
        QCOMPARE(dialog.ShortcutPanel()->Value(2), (StoredHotkey{kCtrlShift, 'N'}));
        QCOMPARE(dialog.ShortcutPanel()->Value(3), (StoredHotkey{kCtrlShift, 'R'}));
        QCOMPARE(dialog.ShortcutPanel()->Edit(1)->keySequence().toString(),
                 QStringLiteral("Ctrl+Shift+M"));
    }

    // With no record at all, no hotkey defaults are filled in, no language or interval is checked,
    // and net mode 1 is chosen with the proxy fields disabled.
    void shouldShowNothingChosenWithoutARecord() {
        CSetupDlg dialog(nullptr);

        for (int id : {1, 2, 3}) QCOMPARE(dialog.ShortcutPanel()->Value(id), (StoredHotkey{}));
        QVERIFY(!dialog.GeneralPanel()->StartWithSystem()->isChecked());
        for (int language : {1, 2, 3})
            QVERIFY(!dialog.GeneralPanel()->Language(language)->isChecked());
        QCOMPARE(dialog.SyncPanel()->Choice(), 0);
        for (int choice = 0; choice < CSetupSyncPanel::kChoices; ++choice)
            QVERIFY(!dialog.SyncPanel()->Radio(choice)->isChecked());
        QVERIFY(dialog.NetPanel()->Mode(1)->isChecked());
        QCOMPARE(dialog.NetPanel()->HostEdit()->text(), QString());
        QVERIFY(!dialog.NetPanel()->HostEdit()->isEnabled());
        QVERIFY(!dialog.NetPanel()->PortEdit()->isEnabled());
    }

    // Rows: every registration accepted, every registration refused, and quick add (id 2) cleared
    // before OK.
    void shouldRegisterCompletePairsAndStoreEveryPair_data() {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("clearQuickAdd");
        QTest::newRow("all three registered") << true << false;
        QTest::newRow("none could be registered") << false << false;
        QTest::newRow("quick add cleared") << true << true;
    }
    // Registration order is id 2, then 1, then 3. A cleared hotkey is not registered, but it is
    // stored as an empty pair. OK closes the dialog and stores everything even when the host
    // refuses each registration. Choice 3 stores 60 minutes, overwriting the 5 that was saved
    // first.
    void shouldRegisterCompletePairsAndStoreEveryPair() {
        QFETCH(bool, accept);
        QFETCH(bool, clearQuickAdd);
        UserSetting record;
        record.wSyncMinutes = 5;
        Save(record);
        RecordingHost host;
        host.bAccept = accept;
        CSetupDlg dialog(&host);
        dialog.ShortcutPanel()->Edit(1)->SetValue({kCtrlAlt, 'W'});
        if (clearQuickAdd) dialog.ShortcutPanel()->Edit(2)->clear();
        dialog.SyncPanel()->Select(3);

        PressOk(dialog);

        QCOMPARE(dialog.result(), kWxIdOk);
        std::vector<RecordingHost::Call> expected;
        if (!clearQuickAdd) expected.push_back({2, {kCtrlShift, 'N'}});
        expected.push_back({1, {kCtrlAlt, 'W'}});
        expected.push_back({3, {kCtrlShift, 'R'}});
        QVERIFY(host.calls == expected);
        const UserSetting saved = Saved();
        QCOMPARE(saved.wOpenMods, kCtrlAlt);
        QCOMPARE(saved.wOpenKey, std::uint16_t('W'));
        QCOMPARE(saved.wQuickAddMods, clearQuickAdd ? std::uint16_t(0) : kCtrlShift);
        QCOMPARE(saved.wQuickAddKey, clearQuickAdd ? std::uint16_t(0) : std::uint16_t('N'));
        QCOMPARE(saved.wSyncKey, std::uint16_t('R'));
        // Stored even when no hotkey could be registered anew.
        QCOMPARE(saved.wSyncMinutes, std::uint16_t(60));
    }

    void shouldStoreTheGeneralChoicesAndWriteTheAutostartEntry_data() {
        QTest::addColumn<bool>("startWithSystem");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    // Autostart starts in the opposite state from the one chosen. When turning it off, an entry is
    // made first, so its removal can be seen. Quick-add parsing starts checked and is set to
    // !startWithSystem, so the rows cover both directions. An entry that is written must launch
    // with " --hidden".
    void shouldStoreTheGeneralChoicesAndWriteTheAutostartEntry() {
        QFETCH(bool, startWithSystem);
        UserSetting record;
        record.bAutoStart = startWithSystem ? 0 : 1;
        Save(record);
        if (!startWithSystem) QVERIFY(SetAutoStart(true));
        CSetupDlg dialog(nullptr);
        dialog.GeneralPanel()->StartWithSystem()->setChecked(startWithSystem);
        dialog.GeneralPanel()->AutoLogin()->setChecked(true);
        dialog.GeneralPanel()->Language(3)->click();
        QVERIFY(dialog.GeneralPanel()->QuickAddParsing()->isChecked());
        dialog.GeneralPanel()->QuickAddParsing()->setChecked(!startWithSystem);

        PressOk(dialog);

        const UserSetting saved = Saved();
        QCOMPARE(saved.bAutoStart, startWithSystem ? 1 : 0);
        QCOMPARE(saved.bAutoLogin, 1);
        QCOMPARE(saved.nLanguage, 3);
        QCOMPARE(AutostartEntryExists(), startWithSystem);
        // Quick add's reading, on by default, follows its box both ways.
        QCOMPARE(LoadQuickAddParsing(), !startWithSystem);
        if (startWithSystem) {
            const std::string entry = wexo::test::ReadFile(wexo::AutostartEntryPath());
            QVERIFY2(entry.find(" --hidden\n") != std::string::npos, entry.c_str());
        }
    }

    // With no language stored, OK stores the one the program runs in: Traditional Chinese is saved
    // as 3.
    void shouldStoreTheLanguageTheProgramRunsInWhenNoneWasChosen() {
        Save(UserSetting{});
        wexo::g_nLanguage = wexo::kLanguageTraditionalChinese;
        CSetupDlg dialog(nullptr);

        PressOk(dialog);

        QCOMPARE(Saved().nLanguage, 3);
    }

    // Stored minutes map to shown choices as 0→0, 5→1, 30→2, 60→3 and 120→4. Values not on the
    // list, such as 10 or 7, show choice 1 and are saved as 5 after an unchanged OK.
    void shouldStoreTheChosenIntervalAndTellTheMainWindow_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shownChoice");
        QTest::addColumn<int>("saved");
        QTest::newRow("never") << 0 << 0 << 0;
        QTest::newRow("5 minutes") << 5 << 1 << 5;
        QTest::newRow("10 minutes is not offered") << 10 << 1 << 5;
        QTest::newRow("30 minutes") << 30 << 2 << 30;
        QTest::newRow("an hour") << 60 << 3 << 60;
        QTest::newRow("2 hours") << 120 << 4 << 120;
        QTest::newRow("anything else") << 7 << 1 << 5;
    }
    // The host is told the interval exactly once, with the value that was saved.
    void shouldStoreTheChosenIntervalAndTellTheMainWindow() {
        QFETCH(int, stored);
        QFETCH(int, shownChoice);
        QFETCH(int, saved);
        UserSetting record;
        record.wSyncMinutes = std::uint16_t(stored);
        Save(record);
        RecordingHost host;
        CSetupDlg dialog(&host);

        QCOMPARE(dialog.SyncPanel()->Choice(), shownChoice);
        QVERIFY(dialog.SyncPanel()->Radio(shownChoice)->isChecked());
        PressOk(dialog);

        QCOMPARE(int(Saved().wSyncMinutes), saved);
        QCOMPARE(host.syncMinutes, std::vector<std::uint16_t>{std::uint16_t(saved)});
    }

    // Clicks at (8, 8) fall inside each row. Choosing row 0 after row 4 must uncheck row 4, so the
    // rows act as one exclusive group.
    void shouldChangeTheIntervalByClickingARow() {
        Save(UserSetting{});
        CSetupDlg dialog(nullptr);
        dialog.ShowPage(CSetupDlg::kSync);
        dialog.show();

        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(dialog.SyncPanel()->Radio(4), Qt::LeftButton, {}, QPoint(8, 8));
        QCOMPARE(dialog.SyncPanel()->Choice(), 4);
        QTest::mouseClick(dialog.SyncPanel()->Radio(0), Qt::LeftButton, {}, QPoint(8, 8));
        QCOMPARE(dialog.SyncPanel()->Choice(), 0);
        QVERIFY(!dialog.SyncPanel()->Radio(4)->isChecked());
    }

    // When the proxy mode lacks a host or a port, a message is shown and the old proxy (mode 1,
    // old.example:8080) is kept. A longer host is cut to 47 characters: the 60-character row saves
    // only its first 47.
    void shouldCheckTheProxyBeforeStoringIt_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("message");
        QTest::addColumn<int>("savedMode");
        QTest::addColumn<QString>("savedHost");
        QTest::addColumn<QString>("savedPort");
        const QString longHost(60, QLatin1Char('h'));
        QTest::newRow("proxy without a port") << 2 << "proxy.example"
                                              << "" << true << 1 << "old.example"
                                              << "8080";
        QTest::newRow("proxy without a host") << 2 << ""
                                              << "3128" << true << 1 << "old.example"
                                              << "8080";
        QTest::newRow("proxy with both") << 2 << "proxy.example"
                                         << "3128" << false << 2 << "proxy.example"
                                         << "3128";
        QTest::newRow("the system's settings") << 0 << ""
                                               << "" << false << 0 << ""
                                               << "";
        QTest::newRow("a host of 60 characters")
            << 2 << longHost << "3128" << false << 2 << longHost.left(47) << "3128";
    }
    // Sync choice 4 (120 minutes) is set in every row to show that the other choices are stored
    // even when the proxy is refused.
    void shouldCheckTheProxyBeforeStoringIt() {
        QFETCH(int, mode);
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(bool, message);
        QFETCH(int, savedMode);
        QFETCH(QString, savedHost);
        QFETCH(QString, savedPort);
        UserSetting record;
        record.nProxyMode = 1;
        SetProxyHostText(record, "old.example");
        SetProxyPortText(record, "8080");
        Save(record);
        // Catches the message boxes raised during OK and answers them, so the test does not block.
        MessageAnswerer answerer;
        CSetupDlg dialog(nullptr);
        CSetupNetSetting* net = dialog.NetPanel();
        net->Mode(mode)->click();
        net->HostEdit()->setText(host);
        net->PortEdit()->setText(port);
        dialog.SyncPanel()->Select(4);

        PressOk(dialog);

        QCOMPARE(answerer.Texts(),
                 message ? QStringList{CSetupNetSetting::ProxyMessage()} : QStringList{});
        if (message) QCOMPARE(answerer.Seen().front().caption, QStringLiteral("Wexo"));
        const UserSetting saved = Saved();
        QCOMPARE(saved.nProxyMode, savedMode);
        QCOMPARE(QString::fromStdString(ProxyHostText(saved)), savedHost);
        QCOMPARE(QString::fromStdString(ProxyPortText(saved)), savedPort);
        // The other choices are taken and the dialog closes all the same.
        QCOMPARE(saved.wSyncMinutes, std::uint16_t(120));
        QCOMPARE(dialog.result(), kWxIdOk);
    }

    // The modes are clicked in the order 2, 0, 2, 1, so the fields are checked both being disabled
    // and being enabled again.
    void shouldEnableTheProxyFieldsOnlyForAProxy() {
        Save(UserSetting{});
        CSetupDlg dialog(nullptr);
        CSetupNetSetting* net = dialog.NetPanel();
        dialog.ShowPage(CSetupDlg::kNetwork);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (int mode : {2, 0, 2, 1}) {
            QTest::mouseClick(net->Mode(mode), Qt::LeftButton, {}, QPoint(8, 8));
            QCOMPARE(net->HostEdit()->isEnabled(), mode == 2);
            QCOMPARE(net->PortEdit()->isEnabled(), mode == 2);
        }
    }

    void shouldChangeNothingWhenCancelled_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel button") << "cancel";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("Enter, which does not save") << "enter";
        QTest::newRow("closing the window") << "close";
    }
    // Every way out is tried after editing autostart, interval and a hotkey. Return neither closes
    // nor saves, so only the other three are expected to end with the Cancel result. In every case
    // the record's bytes, the host's logs and the autostart entry stay as they were.
    void shouldChangeNothingWhenCancelled() {
        QFETCH(QString, how);
        UserSetting record;
        record.wSyncMinutes = 30;
        Save(record);
        const std::string before = Bytes(Saved());
        RecordingHost host;
        CSetupDlg dialog(&host);
        dialog.GeneralPanel()->StartWithSystem()->setChecked(true);
        dialog.SyncPanel()->Select(4);
        dialog.ShortcutPanel()->Edit(1)->SetValue({kCtrlAlt, 'X'});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        if (how == "cancel") QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
        if (how == "escape") QTest::keyClick(&dialog, Qt::Key_Escape);
        if (how == "enter") QTest::keyClick(&dialog, Qt::Key_Return);
        if (how == "close") dialog.close();

        QCOMPARE(dialog.isVisible(), how == "enter");
        if (how != "enter") QCOMPARE(dialog.result(), kWxIdCancel);
        QCOMPARE(Bytes(Saved()), before);
        QVERIFY(host.calls.empty());
        QVERIFY(host.syncMinutes.empty());
        QVERIFY(!AutostartEntryExists());
    }

    // No record is saved here, so OK cannot load one. The dialog stays open, registers nothing,
    // and writes no autostart entry even though its box is checked.
    void shouldStayOpenAndWriteNothingWhenTheRecordCannotBeRead() {
        RecordingHost host;
        CSetupDlg dialog(&host);
        dialog.show();
        dialog.GeneralPanel()->StartWithSystem()->setChecked(true);

        PressOk(dialog);

        QVERIFY(dialog.isVisible());
        UserSetting record;
        QVERIFY(!LoadUserSetting(record));
        QVERIFY(host.calls.empty());
        QVERIFY(!AutostartEntryExists());
    }

    // When keys cannot be grabbed, the three edits are disabled and the note lists the command
    // line for each command. The note's accessible name contains the unavailable text with its
    // whitespace collapsed by simplified().
    void shouldNameTheCommandsToBindWhereNoKeyCanBeGrabbed() {
        Save(UserSetting{});
        RecordingHost host;
        host.bCanGrab = false;
        host.bAccept = false;
        CSetupDlg dialog(&host);
        dialog.ShowPage(CSetupDlg::kShortcuts);
        dialog.show();

        CSetupShortcutPanel* panel = dialog.ShortcutPanel();
        for (int id : {1, 2, 3}) QVERIFY(!panel->Edit(id)->isEnabled());
        QVERIFY(panel->Note()->isVisible());
        const QString note = panel->Note()->Text();
        for (const char* line :
             {"Open Wexo: wexo --show", "Quick add tasks: wexo --quick-add", "Sync: wexo --sync"})
            QVERIFY2(note.contains(QLatin1String(line)), qPrintable(note));
        QVERIFY(AccessibleName(panel->Note())
                    .contains(QString::fromUtf8(wexo::lpWxHotkeyUnavailable).simplified()));

        // Nothing can be registered, and the other choices are stored all
        // the same.
        dialog.SyncPanel()->Select(2);
        // Choice 2 stores 30 minutes, although every registration is refused.
        PressOk(dialog);
        QCOMPARE(Saved().wSyncMinutes, std::uint16_t(30));
    }

    // A refused key shows the refused note and keeps the earlier value. A valid combination typed
    // next hides the note and is stored.
    void shouldSayWhenAKeyCannotBeAShortcut() {
        Save(UserSetting{});
        CSetupDlg dialog(nullptr);
        dialog.ShowPage(CSetupDlg::kShortcuts);
        dialog.show();
        CSetupShortcutPanel* panel = dialog.ShortcutPanel();

        QTest::keyClick(panel->Edit(2), Qt::Key_MediaPlay, Qt::ControlModifier);

        QVERIFY(panel->Note()->isVisible());
        QCOMPARE(panel->Note()->Text(), QString::fromUtf8(wexo::lpWxHotkeyRefused));
        QCOMPARE(panel->Value(2), (StoredHotkey{kCtrlShift, 'N'}));
        QTest::keyClick(panel->Edit(2), Qt::Key_F8, Qt::AltModifier);
        QVERIFY(!panel->Note()->isVisible());
        QCOMPARE(panel->Value(2), (StoredHotkey{kHotkeyAlt, 0x77}));
    }

    // Panels keep their edits when the page is switched. Exactly one of the four panels is visible
    // at a time, and only the current page's navigation button is checked.
    void shouldKeepWhatWasTypedWhenSwitchingPanels() {
        Save(UserSetting{});
        CSetupDlg dialog(nullptr);
        dialog.show();
        CLeftSetupPanel* nav = dialog.Navigation();

        QTest::mouseClick(nav->PageButton(CSetupDlg::kNetwork), Qt::LeftButton);
        QVERIFY(dialog.NetPanel()->isVisible());
        QTest::mouseClick(dialog.NetPanel()->Mode(2), Qt::LeftButton, {}, QPoint(8, 8));
        QVERIFY(dialog.NetPanel()->HostEdit()->isEnabled());
        dialog.NetPanel()->HostEdit()->setText(QStringLiteral("typed.example"));
        QTest::mouseClick(nav->PageButton(CSetupDlg::kGeneral), Qt::LeftButton);
        QTest::mouseClick(nav->PageButton(CSetupDlg::kNetwork), Qt::LeftButton);

        QCOMPARE(dialog.NetPanel()->HostEdit()->text(), QStringLiteral("typed.example"));
        QCOMPARE(dialog.ShownPage(), int(CSetupDlg::kNetwork));
        int shown = 0;
        for (QWidget* panel :
             {static_cast<QWidget*>(dialog.GeneralPanel()),
              static_cast<QWidget*>(dialog.ShortcutPanel()),
              static_cast<QWidget*>(dialog.SyncPanel()), static_cast<QWidget*>(dialog.NetPanel())})
            shown += panel->isVisible() ? 1 : 0;
        QCOMPARE(shown, 1);
        QVERIFY(nav->PageButton(CSetupDlg::kNetwork)->isChecked());
        QVERIFY(!nav->PageButton(CSetupDlg::kGeneral)->isChecked());
    }

    // Down twice from General reaches Sync, and Up goes back to Shortcuts, so the column's order
    // is General, Shortcuts, Sync. Focus follows the button that is chosen.
    void shouldMoveBetweenPanelsWithTheArrowKeys() {
        Save(UserSetting{});
        CSetupDlg dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        CLeftSetupPanel* nav = dialog.Navigation();
        nav->PageButton(CSetupDlg::kGeneral)->setFocus();

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(dialog.ShownPage(), int(CSetupDlg::kSync));
        QVERIFY(dialog.SyncPanel()->isVisible());
        QCOMPARE(QApplication::focusWidget(), nav->PageButton(CSetupDlg::kSync));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(dialog.ShownPage(), int(CSetupDlg::kShortcuts));

        // One stop for Tab in the column: the next one is in the panel.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog.ShortcutPanel()->Edit(1));
    }

    // A certificate path that cannot be read keeps the dialog open on the Network page, shows the
    // missing-file message with that path, and stores nothing. A readable file is then stored, and
    // OK closes the dialog.
    void shouldStoreACertificateFileOnlyWhenItCanBeRead() {
        Save(UserSetting{});
        const std::string ca = m_settings->dir.File("ca.pem");
        wexo::test::WriteFile(ca, "-----BEGIN CERTIFICATE-----\n");
        const QString missing = QString::fromStdString(m_settings->dir.File("missing.pem"));
        MessageAnswerer answerer;
        CSetupDlg dialog(nullptr);
        dialog.show();

        dialog.NetPanel()->CaFileEdit()->setText(missing);
        PressOk(dialog);

        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.ShownPage(), int(CSetupDlg::kNetwork));
        QCOMPARE(answerer.Texts(), QStringList{QString::asprintf(wexo::lpWxCaFileMissing,
                                                                 missing.toUtf8().constData())});
        QCOMPARE(wexo::LoadServiceSettings().sExtraCaFile, std::string());

        dialog.NetPanel()->CaFileEdit()->setText(QString::fromStdString(ca));
        PressOk(dialog);

        QCOMPARE(dialog.result(), kWxIdOk);
        QCOMPARE(wexo::LoadServiceSettings().sExtraCaFile, ca);
    }

    // Emptying the field clears only the certificate path. The API base saved beside it survives
    // the same write.
    void shouldForgetTheCertificateFileWhenTheFieldIsEmptied() {
        Save(UserSetting{});
        wexo::ServiceSettings settings;
        settings.sExtraCaFile = m_settings->dir.File("old.pem");
        settings.addresses.sApiBase = "https://tasks.example";
        QVERIFY(wexo::SaveServiceSettings(settings));
        CSetupDlg dialog(nullptr);
        QCOMPARE(dialog.NetPanel()->CaFile(), QString::fromStdString(settings.sExtraCaFile));

        dialog.NetPanel()->CaFileEdit()->clear();
        PressOk(dialog);

        const wexo::ServiceSettings after = wexo::LoadServiceSettings();
        QCOMPARE(after.sExtraCaFile, std::string());
        QCOMPARE(after.addresses.sApiBase, std::string("https://tasks.example"));
    }

    // Every page, from kGeneral to kNetwork, must have at least 6 widgets in its focus chain, and
    // each must have an accessible name. A failing widget is reported by its class name.
    void shouldNameEveryControlOfEveryPanel() {
        Save(UserSetting{});
        CSetupDlg dialog(nullptr);
        dialog.show();
        for (int page = CSetupDlg::kGeneral; page <= CSetupDlg::kNetwork; ++page) {
            dialog.ShowPage(page);
            const auto chain = FocusChain(&dialog);
            QVERIFY(chain.size() >= 6);
            for (const auto& [widget, name] : chain)
                QVERIFY2(!name.isEmpty(), widget->metaObject()->className());
        }
        QCOMPARE(AccessibleName(dialog.ShortcutPanel()->Edit(1)), QStringLiteral("Open Wexo"));
        dialog.ShowPage(CSetupDlg::kNetwork);
        dialog.NetPanel()->Mode(2)->click();
        QCOMPARE(AccessibleName(dialog.NetPanel()->HostEdit()), QStringLiteral("IP:"));
    }

    // The website link gets a trailing slash, and blog and forum hang off the base address.
    // Clicking a link opens its URL without closing the dialog.
    void shouldShowTheVersionAndOpenTheLinksOfTheAboutDialog() {
        UrlCatcher urls;
        CAboutDlg about(QStringLiteral("0.9.0"), LoadAboutLinks("https://tasks.example:8443"));

        QCOMPARE(about.VersionText()->Text(), QStringLiteral("Version 0.9.0"));
        QCOMPARE(about.Link(0)->text(), QStringLiteral("https://tasks.example:8443/"));
        QCOMPARE(about.Link(1)->text(), QStringLiteral("https://tasks.example:8443/blog"));
        QCOMPARE(about.Link(2)->text(), QStringLiteral("https://tasks.example:8443/forum"));
        about.show();
        for (int i = 0; i < 3; ++i) QTest::mouseClick(about.Link(i), Qt::LeftButton);

        QCOMPARE(urls.opened, (QList<QUrl>{QUrl("https://tasks.example:8443/"),
                                           QUrl("https://tasks.example:8443/blog"),
                                           QUrl("https://tasks.example:8443/forum")}));
        QVERIFY(about.isVisible());
    }

    // A BlogUrl value under the service's registry key replaces the derived blog link, while the
    // website and forum are still derived from the base address.
    void shouldTakeTheAboutLinksFromTheSettings() {
        wexo::RegistryFile registry = wexo::RegistryFile::Default();
        const char* key = "Software\\Fennlight\\WexoService";
        QCOMPARE(registry.WriteValue(key, "BlogUrl",
                                     {wexo::RegistryType::String, "https://blog.example/wexo"}),
                 WX_OK);

        const AboutLinks links = LoadAboutLinks("https://tasks.example");

        QCOMPARE(links.sBlog, std::string("https://blog.example/wexo"));
        QCOMPARE(links.sWebsite, std::string("https://tasks.example/"));
        QCOMPARE(links.sForum, std::string("https://tasks.example/forum"));
    }

    void shouldEndTheAboutDialogWithItsKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter") << int(Qt::Key_Return) << kWxIdOk;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << kWxIdCancel;
    }
    // The key is posted with a zero-delay timer, because exec() blocks until the dialog ends and
    // the key must arrive inside its event loop. An empty version string shows the built-in
    // version.
    void shouldEndTheAboutDialogWithItsKeys() {
        QFETCH(int, key);
        QFETCH(int, result);
        CAboutDlg about(QString(), LoadAboutLinks("https://tasks.example"));
        QCOMPARE(about.VersionText()->Text(),
                 QStringLiteral("Version ") + CAboutDlg::BuildVersion());
        QTimer::singleShot(0, &about, [&] { QTest::keyClick(&about, Qt::Key(key)); });
        QCOMPARE(about.exec(), result);
    }

private:
    // Owns the private settings location for one test. It is created in init and dropped in
    // cleanup.
    std::unique_ptr<PrivateSettings> m_settings;
};

WEXO_DIALOG_TEST_MAIN(SetupDialogTest)
#include "setup_dialog_test.moc"
