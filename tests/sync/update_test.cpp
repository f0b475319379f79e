// The checks a new version passes before it replaces the program.
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "base/base64.h"
#include "lang/language_table.h"
#include "testsupport/temp_dir.h"
#include "update/self_update.h"

using namespace wexo;

namespace {

namespace fs = std::filesystem;

// The public key is kept as Base64 because VerifyUpdateOffer takes it that way. The secret key is
// kept raw because crypto_sign_detached takes raw bytes.
struct KeyPair {
    std::string sPublic;  // Base64
    std::string sSecret;  // raw
};

KeyPair NewKeyPair() {
    // sodium_init returns 1 when already initialised and a negative value only on failure, hence
    // GE 0.
    EXPECT_GE(sodium_init(), 0);
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    return {Base64Encode(std::string_view(reinterpret_cast<char*>(pk), sizeof pk)),
            std::string(reinterpret_cast<char*>(sk), sizeof sk)};
}

// Signs the text UpdateSignedText builds from version, URL and digest. The signature field itself
// is not signed, so changing any of those three afterwards must break verification.
std::string Sign(const KeyPair& key, const UpdateOffer& offer) {
    const std::string text = UpdateSignedText(offer.sVersion, offer.sUrl, offer.sSha256);
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(text.data()),
                         text.size(), reinterpret_cast<const unsigned char*>(key.sSecret.data()));
    return Base64Encode(std::string_view(reinterpret_cast<char*>(signature), sizeof signature));
}

// The offer's checks never read the file: any well-formed digest will do.
constexpr const char* kDigest = "8a3b1ba8ee1ca4e7a5e30b6d5b4d7c9b5f7d7f0a0c2d1f6b3e0e2a7c9d4f1e20";

// One release key per process, made on first use and shared by every case.
const KeyPair& ReleaseKey() {
    static const KeyPair key = NewKeyPair();
    return key;
}

UpdateOffer SignedOffer(const std::string& version) {
    // The field order is URL, version, digest, signature, the same order ReadUpdateOffer's result
    // is compared in below.
    UpdateOffer offer{"https://tasks.example.com/releases/wexo-" + version, version, kDigest, {}};
    offer.sSignature = Sign(ReleaseKey(), offer);
    return offer;
}

// Each case applies one change to a fresh offer for "1.0.0" and names the result VerifyUpdateOffer
// must give against installed "0.9.0".
struct OfferCase {
    const char* name;
    std::function<void(UpdateOffer&)> change;
    WxResult expected;
};

// Googletest prints a case by its name instead of its raw bytes.
void PrintTo(const OfferCase& c, std::ostream* os) {
    *os << c.name;
}

class UpdateOfferCheck : public testing::TestWithParam<OfferCase> {};

TEST_P(UpdateOfferCheck, shouldAcceptOnlyANewerVersionSignedByTheUpdateKey) {
    UpdateOffer offer = SignedOffer("1.0.0");
    GetParam().change(offer);
    EXPECT_EQ(VerifyUpdateOffer(offer, ReleaseKey().sPublic, "0.9.0"), GetParam().expected);
}

// The digest case swaps one character between 'a' and 'b', so the digest stays well formed, yet
// the expected result is BAD_SIGNATURE. "sameVersionSigned" requires "0.9" to count as equal to
// "0.9.0". The newline case checks that a URL cannot add its own "version=" line to the signed
// text. The last lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Offers, UpdateOfferCheck,
    testing::Values(
        OfferCase{"signed", [](UpdateOffer&) {}, WX_OK},
        OfferCase{"missingSignature", [](UpdateOffer& o) { o.sSignature.clear(); },
                  WX_E_UPDATE_NO_SIGNATURE},
        OfferCase{"signedByAnotherKey",
                  [](UpdateOffer& o) { o.sSignature = Sign(NewKeyPair(), o); },
                  WX_E_UPDATE_BAD_SIGNATURE},
        OfferCase{"signatureTooShort", [](UpdateOffer& o) { o.sSignature = "AAAA"; },
                  WX_E_UPDATE_BAD_SIGNATURE},
        OfferCase{"digestChangedAfterSigning",
                  [](UpdateOffer& o) { o.sSha256[10] = o.sSha256[10] == 'a' ? 'b' : 'a'; },
                  WX_E_UPDATE_BAD_SIGNATURE},
        OfferCase{"urlChangedAfterSigning",
                  [](UpdateOffer& o) { o.sUrl = "https://evil.example.com/wexo"; },
                  WX_E_UPDATE_BAD_SIGNATURE},
        OfferCase{"versionChangedAfterSigning", [](UpdateOffer& o) { o.sVersion = "9.0.0"; },
                  WX_E_UPDATE_BAD_SIGNATURE},
        OfferCase{"olderVersionSigned", [](UpdateOffer& o) { o = SignedOffer("0.8.9"); },
                  WX_E_UPDATE_NOT_NEWER},
        OfferCase{"sameVersionSigned", [](UpdateOffer& o) { o = SignedOffer("0.9"); },
                  WX_E_UPDATE_NOT_NEWER},
        OfferCase{"missingDigest", [](UpdateOffer& o) { o.sSha256.clear(); },
                  WX_E_UPDATE_BAD_OFFER},
        OfferCase{"digestInCapitals",
                  [](UpdateOffer& o) {
                      // The same digest in capital hex must be refused as a malformed offer, so
                      // only lowercase hex is accepted.
                      for (char& c : o.sSha256) c = static_cast<char>(std::toupper(c));
                  },
                  WX_E_UPDATE_BAD_OFFER},
        OfferCase{"lineBreakInUrl", [](UpdateOffer& o) { o.sUrl += "\nversion=9.9"; },
                  WX_E_UPDATE_BAD_OFFER},
        OfferCase{"versionNotANumber", [](UpdateOffer& o) { o.sVersion = "1.0-beta"; },
                  WX_E_UPDATE_BAD_OFFER}),
    [](const testing::TestParamInfo<OfferCase>& p) { return std::string(p.param.name); });

// An empty key, non-Base64 text, or Base64 too short for a key is refused as BAD_KEY before any
// signature check. The built-in key is usable but did not sign this offer, so it gives
// BAD_SIGNATURE instead.
TEST(UpdateOfferKey, shouldRefuseEverythingWithAnUnusableKey) {
    const UpdateOffer offer = SignedOffer("1.0.0");
    for (const char* key : {"", "not base64 at all", "AAAA"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(VerifyUpdateOffer(offer, key, "0.9.0"), WX_E_UPDATE_BAD_KEY);
    }
    EXPECT_EQ(VerifyUpdateOffer(offer, kBuiltinUpdateKey, "0.9.0"), WX_E_UPDATE_BAD_SIGNATURE);
}

// The signed text is a header line followed by "version=", "url=" and "sha256=" lines, each ending
// in a newline. A URL containing a space yields an empty text.
TEST(UpdateSignedText, shouldNameEachFieldOnALineOfItsOwn) {
    EXPECT_EQ(UpdateSignedText("1.2.0", "https://h/releases/wexo-1.2.0", std::string(64, 'a')),
              "wexo-update-1\nversion=1.2.0\nurl=https://h/releases/wexo-1.2.0\nsha256=" +
                  std::string(64, 'a') + "\n");
    EXPECT_EQ(UpdateSignedText("1.2.0", "https://h/x y", std::string(64, 'a')), "");
}

// A missing, null, empty or non-string update_url means no update: parsing succeeds and the URL
// comes back empty. Bodies that are not JSON objects return false.
TEST(UpdateAnswer, shouldOfferNothingWithoutAnUpdateUrlAndRefuseWhatIsNoObject) {
    for (const char* body : {"{}", R"({"update_url": null})", R"({"update_url": ""})",
                             R"({"update_url": 7, "version": "1.0"})"}) {
        SCOPED_TRACE(body);
        // The offer is filled with "x" first to show that ReadUpdateOffer overwrites what was
        // there.
        UpdateOffer offer{"x", "x", "x", "x"};
        ASSERT_TRUE(ReadUpdateOffer(body, offer));
        EXPECT_EQ(offer.sUrl, "");
    }
    UpdateOffer offer;
    ASSERT_TRUE(ReadUpdateOffer(R"({"update_url": "https://h/w", "version": "1.0",
                                    "sha256": "ab", "signature": "c2ln"})",
                                offer));
    EXPECT_EQ(offer, (UpdateOffer{"https://h/w", "1.0", "ab", "c2ln"}));
    for (const char* body : {"", "not json", "[]", R"("update_url")"}) {
        SCOPED_TRACE(body);
        EXPECT_FALSE(ReadUpdateOffer(body, offer));
    }
}

class UpdateFiles : public testing::Test {
protected:
    // chmod after writing sets the exact mode regardless of the process umask.
    std::string Write(const std::string& name, const std::string& content, mode_t mode = 0600) {
        const std::string path = m_dir.File(name);
        test::WriteFile(path, content);
        chmod(path.c_str(), mode);
        return path;
    }

    static std::string Sha256Of(const std::string& content) {
        unsigned char digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(content.data()),
                           content.size());
        // Two hex digits per digest byte plus the terminator sodium_bin2hex writes.
        char hex[sizeof digest * 2 + 1];
        sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
        return hex;
    }

    test::TempDir m_dir;
};

// Any byte change, a shorter or longer file, an empty file, a missing file, or a wrong expected
// digest gives BAD_DIGEST.
TEST_F(UpdateFiles, shouldRefuseAFileThatIsNotTheSignedOne) {
    ASSERT_GE(sodium_init(), 0);
    const std::string digest = Sha256Of("new build");
    EXPECT_EQ(VerifyUpdateFile(Write("same", "new build"), digest), WX_OK);
    for (auto [name, content] : {std::pair{"tampered", "new builD"}, std::pair{"cut", "new bui"},
                                 std::pair{"longer", "new build\n"}, std::pair{"empty", ""}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(VerifyUpdateFile(Write(name, content), digest), WX_E_UPDATE_BAD_DIGEST);
    }
    EXPECT_EQ(VerifyUpdateFile(m_dir.File("missing"), digest), WX_E_UPDATE_BAD_DIGEST);
    // The link points at "same", whose content matches, so its refusal shows that a symbolic link
    // is refused as such.
    fs::create_symlink(m_dir.File("same"), m_dir.File("link"));
    EXPECT_EQ(VerifyUpdateFile(m_dir.File("link"), digest), WX_E_UPDATE_BAD_DIGEST);
    EXPECT_EQ(VerifyUpdateFile(m_dir.File("same"), Sha256Of("other build")),
              WX_E_UPDATE_BAD_DIGEST);
}

// The stream is opened before the install and still reads "old build" afterwards, which holds when
// the new file is renamed over the old path rather than rewritten in place. The old mode 0751 must
// carry over to the new file, and the download must be gone.
TEST_F(UpdateFiles, shouldReplaceTheProgramByRenameKeepingItsMode) {
    ASSERT_GE(sodium_init(), 0);
    const std::string program = Write("wexo", "old build", 0751);
    const std::string download = Write("wexo.new", "new build", 0600);
    // What the running program still reads: its old file stays whole.
    std::ifstream running(program);

    EXPECT_EQ(InstallUpdateFile(download, program, Sha256Of("new build")), WX_OK);

    EXPECT_EQ(test::ReadFile(program), "new build");
    EXPECT_FALSE(fs::exists(download));
    struct stat st {};
    ASSERT_EQ(stat(program.c_str(), &st), 0);
    // 07777 keeps the permission and special bits and drops the file-type bits.
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    std::string old;
    std::getline(running, old);
    EXPECT_EQ(old, "old build");
}

// The digest is checked again at install time: on a mismatch the program stays as it was and the
// download is still removed.
TEST_F(UpdateFiles, shouldLeaveTheProgramAloneWhenTheDownloadChanged) {
    ASSERT_GE(sodium_init(), 0);
    const std::string program = Write("wexo", "old build", 0755);
    const std::string download = Write("wexo.new", "changed after the check");

    EXPECT_EQ(InstallUpdateFile(download, program, Sha256Of("new build")), WX_E_UPDATE_BAD_DIGEST);

    EXPECT_EQ(test::ReadFile(program), "old build");
    EXPECT_FALSE(fs::exists(download));
}

// When the destination's folder does not exist, or the destination is a directory, the result is
// WX_E_UPDATE_INSTALL. The directory's contents survive and the download is removed either way.
TEST_F(UpdateFiles, shouldLeaveNothingWhenTheProgramCannotBeReplaced) {
    ASSERT_GE(sodium_init(), 0);
    const std::string download = Write("wexo.new", "new build");
    EXPECT_EQ(InstallUpdateFile(download, m_dir.File("gone/wexo"), Sha256Of("new build")),
              WX_E_UPDATE_INSTALL);
    EXPECT_FALSE(fs::exists(download));
    // A folder in the program's place is not replaced either.
    fs::create_directory(m_dir.File("wexo"));
    test::WriteFile(m_dir.File("wexo/keep"), "x");
    const std::string again = Write("wexo.new", "new build");
    EXPECT_EQ(InstallUpdateFile(again, m_dir.File("wexo"), Sha256Of("new build")),
              WX_E_UPDATE_INSTALL);
    EXPECT_TRUE(fs::exists(m_dir.File("wexo/keep")));
    EXPECT_FALSE(fs::exists(again));
}

TEST(InstallPendingUpdate, shouldDoNothingWhenNothingWasDownloaded) {
    EXPECT_EQ(InstallPendingUpdate(), WX_S_UPDATE_NONE);
}

// The InstallPlace fields in brace order are executable path, folder writable, Flatpak and
// AppImage, as CurrentInstallPlace's test below reads them.
struct PlaceCase {
    const char* name;
    InstallPlace place;
    SelfUpdateBlock expected;
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.name;
}

class InstallPlaces : public testing::TestWithParam<PlaceCase> {};

TEST_P(InstallPlaces, shouldLetTheProgramReplaceItselfOnlyInAFolderOfItsOwn) {
    EXPECT_EQ(SelfUpdateBlocked(GetParam().place), GetParam().expected);
}

// The cases pin down the precedence. A path reaching /usr through ".." still counts as a system
// folder. A name that only starts with "usr" does not. The AppImage flag wins over a /usr/bin path
// inside its mount. An empty or relative path means the executable is unknown.
INSTANTIATE_TEST_SUITE_P(
    Places, InstallPlaces,
    testing::Values(
        PlaceCase{"ownFolder", {"/home/ann/wexo/wexo", true, false, false}, SelfUpdateBlock::kNone},
        PlaceCase{"unwritableFolder",
                  {"/opt/wexo/wexo", false, false, false},
                  SelfUpdateBlock::kFolderNotWritable},
        PlaceCase{"usrBin", {"/usr/bin/wexo", true, false, false}, SelfUpdateBlock::kSystemFolder},
        PlaceCase{"usrLocal",
                  {"/usr/local/bin/wexo", true, false, false},
                  SelfUpdateBlock::kSystemFolder},
        PlaceCase{"usrReachedByDots",
                  {"/opt/../usr/bin/wexo", true, false, false},
                  SelfUpdateBlock::kSystemFolder},
        PlaceCase{"usrLookalike", {"/usrdata/wexo", true, false, false}, SelfUpdateBlock::kNone},
        PlaceCase{"flatpak", {"/app/bin/wexo", true, true, false}, SelfUpdateBlock::kFlatpak},
        PlaceCase{"appImage",
                  {"/mnt/.mount_wexo/usr/bin/wexo", true, false, true},
                  SelfUpdateBlock::kAppImage},
        PlaceCase{"unknownProgram", {"", true, false, false}, SelfUpdateBlock::kUnknownExecutable},
        PlaceCase{
            "relativePath", {"wexo", true, false, false}, SelfUpdateBlock::kUnknownExecutable}),
    [](const testing::TestParamInfo<PlaceCase>& p) { return std::string(p.param.name); });

// With both variables unset, the executable comes from /proc/self/exe and the Flatpak flag from
// /.flatpak-info. Setting the variables afterwards must turn both flags on.
TEST(CurrentInstallPlace, shouldReadTheProgramsFileAndTheSandboxFromTheEnvironment) {
    test::ScopedEnv flatpak("FLATPAK_ID", std::nullopt);
    test::ScopedEnv appImage("APPIMAGE", std::nullopt);
    InstallPlace place = CurrentInstallPlace();
    EXPECT_EQ(place.sExecutable, fs::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(place.bFolderWritable,
              access(fs::path(place.sExecutable).parent_path().c_str(), W_OK) == 0);
    EXPECT_EQ(place.bFlatpak, access("/.flatpak-info", F_OK) == 0);
    EXPECT_FALSE(place.bAppImage);

    test::ScopedEnv inFlatpak("FLATPAK_ID", "org.example.Wexo");
    test::ScopedEnv inAppImage("APPIMAGE", "/home/ann/Wexo.AppImage");
    place = CurrentInstallPlace();
    EXPECT_TRUE(place.bFlatpak);
    EXPECT_TRUE(place.bAppImage);
}

TEST(UpdateStatusText, shouldGiveEachOutcomeItsOwnMessage) {
    // Loads the built-in language text so the exact English messages below can be compared.
    LoadLanguageTableFromText(0, BuiltinLanguageText());
    using S = UpdateState;
    EXPECT_EQ(UpdateStatusText({S::kNotChecked, WX_OK, SelfUpdateBlock::kNone, {}}), "");
    EXPECT_EQ(UpdateStatusText({S::kUpToDate, WX_OK, SelfUpdateBlock::kNone, {}}), "");
    EXPECT_EQ(UpdateStatusText({S::kReady, WX_OK, SelfUpdateBlock::kNone, "1.2.0"}),
              "Wexo 1.2.0 has been downloaded and checked. It will be installed when Wexo exits.");
    EXPECT_EQ(
        UpdateStatusText({S::kAvailable, WX_OK, SelfUpdateBlock::kFolderNotWritable, "1.2.0"}),
        "Wexo 1.2.0 is available. Wexo cannot update itself because its folder is not "
        "writable; please install the new version yourself.");

    std::set<std::string> texts;
    for (SelfUpdateBlock block :
         {SelfUpdateBlock::kFolderNotWritable, SelfUpdateBlock::kSystemFolder,
          SelfUpdateBlock::kFlatpak, SelfUpdateBlock::kAppImage}) {
        const std::string text = UpdateStatusText({S::kAvailable, WX_OK, block, "1.2.0"});
        EXPECT_NE(text.find("Wexo 1.2.0 is available."), std::string::npos) << text;
        texts.insert(text);
    }
    for (WxResult code :
         {WX_E_UPDATE_NO_SIGNATURE, WX_E_UPDATE_BAD_SIGNATURE, WX_E_UPDATE_BAD_DIGEST,
          WX_E_UPDATE_NOT_NEWER, WX_E_UPDATE_BAD_OFFER, WX_E_UPDATE_BAD_KEY, WX_E_UPDATE_INSTALL}) {
        const std::string text =
            UpdateStatusText({S::kRefused, code, SelfUpdateBlock::kNone, "1.2.0"});
        EXPECT_NE(text.find("not"), std::string::npos) << text;
        texts.insert(text);
    }
    const std::string checkFailed =
        UpdateStatusText({S::kFailed, WX_E_NET_FAILED, SelfUpdateBlock::kNone, {}});
    const std::string downloadFailed =
        UpdateStatusText({S::kFailed, WX_E_NET_NOT_FOUND, SelfUpdateBlock::kNone, "1.2.0"});
    EXPECT_EQ(checkFailed, "The check for a new version failed. Nothing was installed.");
    EXPECT_EQ(downloadFailed, "Wexo 1.2.0 could not be downloaded. Nothing was installed.");
    texts.insert(checkFailed);
    texts.insert(downloadFailed);
    // The 4 blocked cases, 7 refusal codes and 2 failures must give 13 distinct texts, so no two
    // outcomes share a message.
    EXPECT_EQ(texts.size(), 4u + 7u + 2u);
}

}  // namespace
