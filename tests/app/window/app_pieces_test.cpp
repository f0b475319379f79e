/*
 * Tests the desktop program's smaller pieces: command-line parsing, the ending of nested modal
 * dialogs, hotkey settings turned into registrations, and single-instance handover through a lock
 * file and socket in a shared folder. Each test builds its own inputs, and the dialog and instance
 * tests first call test::App().
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QTimer>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <thread>

#include "command_line.h"
#include "hotkeys.h"
#include "settings/user_setting.h"
#include "single_instance.h"
#include "wexo_app.h"
#include "window_support.h"

using namespace wexo;

namespace {

TEST(CommandLineWords, shouldReadEveryOptionAndRefuseUnknownOnes) {
    struct Case {
        QStringList words;
        bool show, quickAdd, sync, hidden;
        QString text, error;
    };
    // Each row gives the words, then the flags, quick-add text and error that the parse must
    // yield. Words after --quick-add join with spaces into its text, and "--quick-add=Buy milk"
    // gives the text through the equals form.
    const Case cases[] = {
        {{"wexo"}, false, false, false, false, "", ""},
        {{"wexo", "--show"}, true, false, false, false, "", ""},
        {{"wexo", "--quick-add", "Pay", "rent", "!1"},
         false,
         true,
         false,
         false,
         "Pay rent !1",
         ""},
        {{"wexo", "--quick-add"}, false, true, false, false, "", ""},
        {{"wexo", "--quick-add=Buy milk"}, false, true, false, false, "Buy milk", ""},
        {{"wexo", "--sync", "--hidden"}, false, false, true, true, "", ""},
        {{"wexo", "--frobnicate"}, false, false, false, false, "", "unknown option --frobnicate"},
        {{"wexo", "--data-dir"}, false, false, false, false, "", "--data-dir needs a value"},
    };
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(c.words);
        EXPECT_EQ(line.bShow, c.show) << c.words.join(' ').toStdString();
        EXPECT_EQ(line.bQuickAdd, c.quickAdd) << c.words.join(' ').toStdString();
        EXPECT_EQ(line.bSync, c.sync) << c.words.join(' ').toStdString();
        EXPECT_EQ(line.bHidden, c.hidden) << c.words.join(' ').toStdString();
        EXPECT_EQ(line.sQuickAddText, c.text) << c.words.join(' ').toStdString();
        EXPECT_EQ(line.sError, c.error) << c.words.join(' ').toStdString();
    }
    // The equals form for --api-url and the next-word form for --data-dir can mix on one line.
    const CommandLine addresses =
        ParseCommandLine({"wexo", "--api-url=https://example.org:9443", "--data-dir", "/d"});
    EXPECT_EQ(addresses.addresses.sApiBase, "https://example.org:9443");
    EXPECT_EQ(addresses.sDataDir, "/d");
    // The addresses take their value as the next word too.
    const CommandLine spaced = ParseCommandLine(
        {"wexo", "--api-url", "https://a.example", "--update-url", "https://u.example", "--sync"});
    EXPECT_EQ(spaced.addresses.sApiBase, "https://a.example");
    EXPECT_EQ(spaced.addresses.sUpdateServer, "https://u.example");
    EXPECT_TRUE(spaced.bSync);
    // A value option at the end of the words is reported in sError.
    EXPECT_EQ(ParseCommandLine({"wexo", "--api-url"}).sError, "--api-url needs a value");
    EXPECT_TRUE(CommandLineHelp().contains("--quick-add"));
}

// The program asked to end while dialogs wait for answers: each is
// cancelled, the innermost first, so that their loops return.
TEST(ModalDialogs, shouldAllBeCancelledWhenTheProgramEnds) {
    test::App();
    std::vector<int> results;
    QDialog outer;
    // outer.exec() runs the event loop that fires this timer. Inside it, inner.exec() starts a
    // nested loop, in which the second timer calls EndModalDialogs. Both exec calls return
    // Rejected, inner first, so results holds them in that order.
    QTimer::singleShot(0, [&] {
        QDialog inner(&outer);
        QTimer::singleShot(0, [] { EndModalDialogs(); });
        results.push_back(inner.exec());
    });
    results.push_back(outer.exec());
    EXPECT_EQ(results, (std::vector<int>{QDialog::Rejected, QDialog::Rejected}));
    // No modal dialog is left active afterwards.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(HotkeyRegistrations, shouldUseTheDefaultsAndConvertTheStoredFlags) {
    struct Case {
        int id;
        std::uint16_t mods, key;
        HotkeyChoice expected;
    };
    const std::uint16_t ctrlShift = kModControl | kModShift;
    // A zero modifier and key select the per-id defaults Ctrl+Shift+M, N and R. Stored kHotkey
    // flags map to registration kMod flags, with kHotkeyExt becoming kModWin.
    const Case cases[] = {
        {kHotkeyOpen, 0, 0, {ctrlShift, 'M'}},
        {kHotkeyQuickAdd, 0, 0, {ctrlShift, 'N'}},
        {kHotkeySync, 0, 0, {ctrlShift, 'R'}},
        {kHotkeySync, 0, 'K', {ctrlShift, 'R'}},  // a key without a modifier word: the default
        {kHotkeyOpen, kHotkeyShift, 'K', {kModShift, 'K'}},
        {kHotkeyOpen, kHotkeyAlt | kHotkeyControl, 'J', {kModAlt | kModControl, 'J'}},
        {kHotkeyOpen, kHotkeyExt | kHotkeyShift, 0x70, {kModWin | kModShift, 0x70}},
    };
    for (const Case& c : cases) {
        const HotkeyChoice choice = RegistrationOf(c.id, c.mods, c.key);
        EXPECT_EQ(choice.nMods, c.expected.nMods) << c.id << " " << c.mods << " " << c.key;
        EXPECT_EQ(choice.nKey, c.expected.nKey) << c.id << " " << c.mods << " " << c.key;
    }
    EXPECT_EQ(KeysymOfVirtualKey('M'), 0x4Du);
    EXPECT_EQ(KeysymOfVirtualKey(0x70), 0xFFBEu);  // F1
    // A virtual key with no known keysym maps to 0.
    EXPECT_EQ(KeysymOfVirtualKey(0xFF), 0u);
}

// The first instance holds the folder; a later one hands its words over
// and the first hears them with the activation token.
TEST(SingleInstances, shouldHandALaterStartToTheFirst) {
    wexo::test::App();
    QTemporaryDir folder;
    SingleInstance first(folder.path());
    // The first BecomeFirst in a folder succeeds, and a later one in the same folder fails while
    // the first lives.
    ASSERT_TRUE(first.BecomeFirst());
    QSignalSpy heard(&first, &SingleInstance::startRequested);
    SingleInstance second(folder.path());
    EXPECT_FALSE(second.BecomeFirst());

    bool handed = false;
    // HandOver runs on another thread while heard.wait turns the main thread's event loop for up
    // to 5000 ms.
    std::thread later([&] {
        handed = second.HandOver({"wexo", "--quick-add", "milk"}, "token-1", 5000);
    });
    ASSERT_TRUE(heard.wait(5000));
    // handed is read only after join, so the write from the other thread is seen.
    later.join();
    EXPECT_TRUE(handed);
    // startRequested carries the handed words and the activation token as its two arguments.
    EXPECT_EQ(heard[0][0].toStringList(), (QStringList{"wexo", "--quick-add", "milk"}));
    EXPECT_EQ(heard[0][1].toByteArray(), "token-1");
}

// A socket left behind by a killed first instance is not a running one.
TEST(SingleInstances, shouldTakeOverFromAKilledFirstInstance) {
    wexo::test::App();
    QTemporaryDir folder;
    {
        // A dead instance: its lock file names a process that is gone, and
        // its socket file stays.
        QFile lock(folder.path() + "/wexo.instance.lock");
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        // The lock file names a process id, a name and this machine's host name, one per line, and
        // the socket file is created empty.
        lock.write("999999\napp_window_test\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        QFile socket(folder.path() + "/wexo.socket");
        ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
    }
    SingleInstance next(folder.path());
    // The stale lock and socket do not stop the next instance from becoming first, and it then
    // holds the folder against another.
    EXPECT_TRUE(next.BecomeFirst());
    SingleInstance another(folder.path());
    EXPECT_FALSE(another.BecomeFirst());
}

}  // namespace
