// The self-update against a real wexo-server: a release made with
// `wexo-server release add`, checked, downloaded and installed by a program
// in the desktop program's place, or refused with nothing changed.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "servertest/process.h"
#include "servertest/server_process.h"
#include "session/service_settings.h"
#include "settings/session_account.h"
#include "sync/http_client.h"
#include "sync/net_status.h"
#include "testsupport/temp_dir.h"
#include "update/self_update.h"
#include "wire/json_values.h"

using wexo::test::ServerProcess;
using wexo::test::TempDir;

namespace {

namespace fs = std::filesystem;

constexpr const char* kOldVersion = "0.9.0";
constexpr const char* kNewVersion = "0.9.5";

// Sorted names of the folder's entries, used to check that no extra file is left beside the
// program.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Strips only trailing newlines and carriage returns; other whitespace stays.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

class UpdateE2eTest : public testing::Test {
protected:
    // Runs once: the folders are made 0755 and the CA file 0644. The faults file starts empty, and
    // the server reads it through --faults. Two release keys are made before start: the server's
    // own and other-key for the wrong-signature case.
    static void SetUpTestSuite() {
        s_dir = new TempDir;
        // Another user runs the program in some tests: the kit must be theirs to read.
        chmod(s_dir->Path().c_str(), 0755);
        std::string why;
        s_certs = new wexo::test::TestCertificates;
        fs::create_directories(s_dir->File("pki"));
        chmod(s_dir->File("pki").c_str(), 0755);
        ASSERT_TRUE(wexo::test::MakeTestCertificates(s_dir->File("pki"), *s_certs, &why)) << why;
        chmod(s_certs->sCaFile.c_str(), 0644);
        s_faults = s_dir->File("faults");
        wexo::test::WriteFile(s_faults, "");
        s_server = new ServerProcess(s_dir->File("server"), *s_certs);
        s_server->vOptions = {"--faults", s_faults};
        ASSERT_TRUE(s_server->Init(&why)) << why;
        ASSERT_TRUE(s_server->AddUser("una", "una@example.com", "pw-una-secret", &why)) << why;
        std::string output;
        ASSERT_EQ(s_server->Run({"release", "keygen"}, &output), 0) << output;
        ASSERT_EQ(s_server->Run({"release", "keygen", "--release-key", s_dir->File("other-key")},
                                &output),
                  0)
            << output;
        ASSERT_TRUE(s_server->Start(&why)) << why;
    }

    // Closes the HTTP connections before the server is deleted, then deletes in reverse order of
    // creation.
    static void TearDownTestSuite() {
        wexo::CloseHttpConnections();
        delete s_server;
        delete s_certs;
        delete s_dir;
    }

    UpdateE2eTest() {
        chmod(m_root.Path().c_str(), 0755);
        fs::create_directories(m_root.File("app"));
        chmod(m_root.File("app").c_str(), 0755);
        fs::copy_file(WEXO_STANDIN_OLD, Program());
        chmod(Program().c_str(), 0755);
        m_oldBuild = wexo::test::ReadFile(Program());
        fs::create_directories(m_root.File("data"));
        fs::create_directories(m_root.File("config"));
        // The client trusts the server's release key.
        wexo::test::ScopedEnv config("XDG_CONFIG_HOME", m_root.File("config"));
        wexo::ServiceSettings settings;
        settings.sUpdateKey = PublicKey();
        EXPECT_TRUE(wexo::SaveServiceSettings(settings));
        // Each test makes its own releases.
        for (const auto& entry : fs::directory_iterator(ReleasesDir()))
            fs::remove_all(entry.path());
        wexo::test::WriteFile(s_faults, "");
    }

public:
    // For the table of spoiled releases.
    static std::string ReleasesDir() { return s_server->DataDir() + "/releases"; }
    // The second key made in SetUpTestSuite; the server's public key is not made from it.
    static std::string OtherKey() { return s_dir->File("other-key"); }
    // The newline at the end of the key file is trimmed before the key is stored or compared.
    static std::string PublicKey() {
        return Trimmed(wexo::test::ReadFile(s_server->DataDir() + "/release-key.pub"));
    }
    static std::string ServerUrl() {
        return "https://localhost:" + std::to_string(s_server->Port());
    }

    // The installed program under test; the app folder holds only this file.
    std::string Program() const { return m_root.File("app/wexo"); }

public:
    // `wexo-server release add` of the newer build.
    static void ReleaseNewBuild(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"release",   "add",          WEXO_STANDIN_NEW, "--version",
                                         kNewVersion, "--public-url", ServerUrl()};
        args.insert(args.end(), extra.begin(), extra.end());
        std::string output;
        ASSERT_EQ(s_server->Run(args, &output), 0) << output;
    }

    static std::string ManifestFile() {
        return ReleasesDir() + "/wexo-" + std::string(kNewVersion) + ".manifest";
    }

    // Parses the manifest, applies the change and writes it back. Nothing re-signs it, so any edit
    // makes the manifest disagree with what was signed.
    static void ChangeManifest(const std::function<void(Json::Value&)>& change) {
        Json::Value manifest;
        ASSERT_TRUE(wexo::ParseJson(wexo::test::ReadFile(ManifestFile()), manifest));
        change(manifest);
        wexo::test::WriteFile(ManifestFile(), wexo::WriteBody(manifest));
    }

protected:
    struct Run {
        // -1 until RunProgram stores the real exit code.
        int exitCode = -1;
        std::string output;
    };

    // The installed program, with the given arguments, as `runAs` when set.
    Run RunProgram(const std::vector<std::string>& args, std::optional<uid_t> runAs = {},
                   std::vector<std::string> environment = {}) const {
        std::vector<std::string> argv = {Program()};
        argv.insert(argv.end(), args.begin(), args.end());
        wexo::test::ProcessOptions options;
        options.environment = {
            "WEXO_DATA_DIR=" + m_root.File("data"), "XDG_CONFIG_HOME=" + m_root.File("config"),
            "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent", "WEXO_HTTP_TIMEOUT_MS=10000"};
        options.environment.insert(options.environment.end(), environment.begin(),
                                   environment.end());
        options.input = "pw-una-secret\n";
        if (runAs) {
            options.uid = *runAs;
            options.gid = *runAs;
        }
        Run run;
        run.exitCode = wexo::test::RunProgram(argv, &run.output, options);
        return run;
    }

    // Runs --check against the test server, trusting the test CA, as user una.
    Run Check(std::optional<uid_t> runAs = {}, std::vector<std::string> environment = {}) const {
        return RunProgram(
            {"--check", "--api-url", ServerUrl(), "--ca-file", s_certs->sCaFile, "--user", "una"},
            runAs, std::move(environment));
    }

    // Output of --version with trailing line ends trimmed, for exact comparison with kOldVersion
    // or kNewVersion.
    std::string Version() const { return Trimmed(RunProgram({"--version"}).output); }

    static TempDir* s_dir;
    static wexo::test::TestCertificates* s_certs;
    static ServerProcess* s_server;
    static std::string s_faults;
    TempDir m_root;
    std::string m_oldBuild;
};

TempDir* UpdateE2eTest::s_dir = nullptr;
wexo::test::TestCertificates* UpdateE2eTest::s_certs = nullptr;
ServerProcess* UpdateE2eTest::s_server = nullptr;
std::string UpdateE2eTest::s_faults;

// Check downloads, verifies and installs 0.9.5. The program is then the new build byte for byte,
// still mode 0755 and alone in its folder. A second check finds nothing newer.
TEST_F(UpdateE2eTest, shouldInstallASignedNewerVersionAtExitAndStartItNextTime) {
    ASSERT_EQ(Version(), kOldVersion);
    ReleaseNewBuild();

    const Run run = Check();

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("ready\nWexo 0.9.5 has been downloaded and checked."),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("\ninstalled\n"), std::string::npos) << run.output;
    EXPECT_EQ(Version(), kNewVersion);
    EXPECT_EQ(wexo::test::ReadFile(Program()), wexo::test::ReadFile(WEXO_STANDIN_NEW));
    struct stat st {};
    ASSERT_EQ(stat(Program().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(FilesIn(m_root.File("app")), std::vector<std::string>{"wexo"});

    // The new version finds nothing newer and installs nothing.
    const Run again = Check();
    EXPECT_NE(again.output.find("up to date"), std::string::npos) << again.output;
    EXPECT_EQ(again.output.find("\ninstalled\n"), std::string::npos) << again.output;
    EXPECT_EQ(Version(), kNewVersion);
}

// The name becomes the test name, output is a fragment the run must print, and environment is
// appended to the program's variables.
struct RefusalCase {
    const char* name;
    // Spoils the release on the server, or the place of the program.
    std::function<void(UpdateE2eTest&)> spoil;
    const char* output;
    bool bRunAsOtherUser = false;
    std::vector<std::string> environment = {};
};

// Lets the test framework print a case by its name.
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class UpdateRefusal : public UpdateE2eTest, public testing::WithParamInterface<RefusalCase> {
protected:
    // Root can write anywhere: an unwritable folder needs another user.
    std::optional<uid_t> OtherUser() {
        if (geteuid() != 0) {
            chmod(m_root.File("app").c_str(), 0555);
            return std::nullopt;
        }
        const passwd* nobody = getpwnam("nobody");
        if (!nobody) return std::nullopt;
        for (const char* dir : {"data", "config", "config/wexo"}) {
            if (chown(m_root.File(dir).c_str(), nobody->pw_uid, nobody->pw_gid) != 0) break;
        }
        for (const auto& entry : fs::recursive_directory_iterator(m_root.File("config"))) {
            if (chown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) break;
        }
        return nobody->pw_uid;
    }
};

// A refused or declined update still exits with code 0. It prints the case's message, does not
// install, and leaves the old build as the only file in app.
TEST_P(UpdateRefusal, shouldRefuseWithAClearMessageAndChangeNothing) {
    ReleaseNewBuild();
    GetParam().spoil(*this);
    std::optional<uid_t> runAs;
    if (GetParam().bRunAsOtherUser) runAs = OtherUser();

    const Run run = Check(runAs, GetParam().environment);

    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(GetParam().output), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("\ninstalled\n"), std::string::npos) << run.output;
    // Restores the folder mode that OtherUser may have changed, before the old program is run
    // again.
    chmod(m_root.File("app").c_str(), 0755);
    EXPECT_EQ(Version(), kOldVersion);
    EXPECT_EQ(wexo::test::ReadFile(Program()), m_oldBuild);
    EXPECT_EQ(FilesIn(m_root.File("app")), std::vector<std::string>{"wexo"});
}

INSTANTIATE_TEST_SUITE_P(
    Releases, UpdateRefusal,
    testing::Values(
        RefusalCase{"tamperedFile",
                    [](UpdateE2eTest&) {
                        // Bytes are appended after the release was signed.
                        const std::string file = UpdateE2eTest::ReleasesDir() + "/wexo-0.9.5";
                        wexo::test::WriteFile(file, wexo::test::ReadFile(file) + "extra");
                    },
                    "refused\nThe downloaded new version is not the file that was signed."},
        RefusalCase{
            "wrongSignature",
            [](UpdateE2eTest&) {
                // Clears the release made by the test and publishes it again, signed with the
                // other key, which the client does not trust.
                fs::remove_all(UpdateE2eTest::ReleasesDir());
                fs::create_directories(UpdateE2eTest::ReleasesDir());
                UpdateE2eTest::ReleaseNewBuild({"--release-key", UpdateE2eTest::OtherKey()});
            },
            "refused\nA new version was offered whose signature does not match."},
        RefusalCase{"missingSignature",
                    [](UpdateE2eTest&) {
                        UpdateE2eTest::ChangeManifest(
                            [](Json::Value& m) { m.removeMember("signature"); });
                    },
                    "refused\nA new version was offered without a signature."},
        RefusalCase{"digestMismatch",
                    [](UpdateE2eTest&) {
                        // A well-formed 64-character digest that differs from the file's. The
                        // expected message is a signature mismatch, so the digest is covered by
                        // the signature.
                        UpdateE2eTest::ChangeManifest(
                            [](Json::Value& m) { m["sha256"] = std::string(64, 'e'); });
                    },
                    "refused\nA new version was offered whose signature does not match."},
        RefusalCase{"unwritableFolder", [](UpdateE2eTest&) {},
                    "available\nWexo 0.9.5 is available. Wexo cannot update itself because "
                    "its folder is not writable",
                    true},
        RefusalCase{"appImage",
                    [](UpdateE2eTest&) {},
                    "available\nWexo 0.9.5 is available. Please download the new AppImage.",
                    false,
                    {"APPIMAGE=/home/una/Wexo.AppImage"}}),
    [](const testing::TestParamInfo<RefusalCase>& p) { return std::string(p.param.name); });

// The check itself, in this process, when the server or the download fails.
class UpdateCheckFailure : public UpdateE2eTest {
protected:
    // g_bUpdatePending is global, so it is cleared before each test of the in-process check.
    UpdateCheckFailure() {
        SetSessionAccount("una");
        SetSessionPassword("pw-una-secret");
        g_bUpdatePending = 0;
    }

    // Checks in this process as the old version, trusting the server's public key, with a
    // 10-second timeout.
    WxResult CheckHere() {
        wexo::HttpContext context;
        context.account = [] { return GetSessionAccount(); };
        context.password = [] { return std::string("pw-una-secret"); };
        context.sExtraCaFile = s_certs->sCaFile;
        context.timeout = std::chrono::seconds(10);
        wexo::UpdateCheck check{
            ServerUrl(), kOldVersion, PublicKey(), {Program(), true, false, false}};
        return wexo::CheckForUpdate(context, check);
    }
};

// Each case writes one fault rule for the server. The check returns that case's code, the status
// records a failure with it, nothing is pending, and the program is untouched. With the faults
// file emptied, the same release then passes and installs.
TEST_F(UpdateCheckFailure, shouldNeverReportAFailedCheckOrDownloadAsSuccess) {
    ReleaseNewBuild();
    struct Case {
        const char* faults;
        WxResult code;
    } cases[] = {
        {"GET /agent/windows/update garbage", WX_E_BAD_JSON},
        {"GET /agent/windows/update status 500", WX_E_NET_FAILED},
        {"GET /agent/windows/update status 404", WX_E_NET_NOT_FOUND},
        {"GET /releases/wexo-0.9.5 cut", WX_E_NET_FAILED},
        {"GET /releases/wexo-0.9.5 status 403", WX_E_NET_FORBIDDEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        wexo::test::WriteFile(s_faults, std::string(c.faults) + "\n");
        EXPECT_EQ(CheckHere(), c.code);
        EXPECT_EQ(wexo::LastUpdateStatus().state, wexo::UpdateState::kFailed);
        EXPECT_EQ(wexo::LastUpdateStatus().code, c.code);
        EXPECT_EQ(g_bUpdatePending.load(), 0);
        EXPECT_EQ(wexo::InstallPendingUpdate(), WX_S_UPDATE_NONE);
        EXPECT_EQ(FilesIn(m_root.File("app")), std::vector<std::string>{"wexo"});
        EXPECT_EQ(wexo::test::ReadFile(Program()), m_oldBuild);
    }

    // Without faults the same release passes.
    wexo::test::WriteFile(s_faults, "");
    EXPECT_EQ(CheckHere(), WX_OK);
    EXPECT_EQ(wexo::LastUpdateStatus().state, wexo::UpdateState::kReady);
    EXPECT_EQ(g_bUpdatePending.load(), 1);
    EXPECT_EQ(wexo::InstallPendingUpdate(), WX_OK);
    EXPECT_EQ(wexo::test::ReadFile(Program()), wexo::test::ReadFile(WEXO_STANDIN_NEW));
}

// No release was made in this test, and the constructor removed earlier ones, so the check is up
// to date and nothing is pending.
TEST_F(UpdateCheckFailure, shouldDownloadNothingWhenNothingIsNewer) {
    EXPECT_EQ(CheckHere(), WX_OK);
    EXPECT_EQ(wexo::LastUpdateStatus().state, wexo::UpdateState::kUpToDate);
    EXPECT_EQ(wexo::InstallPendingUpdate(), WX_S_UPDATE_NONE);
    EXPECT_EQ(FilesIn(m_root.File("app")), std::vector<std::string>{"wexo"});
}

}  // namespace
