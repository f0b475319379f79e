// Release keys, signed manifests and the releases offered from them.
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <filesystem>

#include "base/base64.h"
#include "server/release_keys.h"
#include "server/update_service.h"
#include "testsupport/temp_dir.h"
#include "wire/update_offer.h"

namespace wexo::server {
namespace {

namespace fs = std::filesystem;

// True only if the key and signature decode to the sizes libsodium expects and the detached
// signature verifies over the text UpdateSignedText builds from version, URL and digest.
bool SignatureHolds(const Release& release, const std::string& publicKey) {
    const std::string key = Base64Decode(publicKey);
    const std::string signature = Base64Decode(release.sSignature);
    const std::string text = UpdateSignedText(release.sVersion, release.sUrl, release.sSha256);
    // Checking the sizes first keeps wrong-length buffers out of crypto_sign_verify_detached,
    // which reads fixed lengths from them.
    if (key.size() != crypto_sign_PUBLICKEYBYTES || signature.size() != crypto_sign_BYTES ||
        text.empty())
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(text.data()),
                                       text.size(),
                                       reinterpret_cast<const unsigned char*>(key.data())) == 0;
}

class ReleaseTest : public ::testing::Test {
protected:
    // Makes a fresh key pair in the temp directory, then reads the secret back from its file, so
    // every test signs the way the key files on disk would.
    void SetUp() override {
        auto files = MakeReleaseKey(m_dir.File("release-key"));
        ASSERT_TRUE(files.ok()) << files.error().message;
        m_publicKey = files->sPublicKey;
        auto key = ReadReleaseSecretKey(files->sSecretFile);
        ASSERT_TRUE(key.ok()) << key.error().message;
        m_secretKey = key.value();
    }

    // A build of the given version, as a file outside the releases folder.
    std::string Build(const std::string& name, const std::string& content) {
        fs::create_directories(m_dir.File("builds"));
        const std::string path = m_dir.File("builds/" + name);
        test::WriteFile(path, content);
        return path;
    }

    // Every release in these tests gets the same URL base, so the release URL is that base
    // followed by the release file name.
    Result<Release> Add(const std::string& source, const std::string& version) {
        return m_updates.AddRelease(source, version, "https://tasks.example.com/releases/",
                                    m_secretKey);
    }

    test::TempDir m_dir;
    UpdateService m_updates{m_dir.File("releases")};
    std::string m_publicKey;
    std::string m_secretKey;
};

TEST_F(ReleaseTest, keygenWritesAPrivateSecretKeyAndItsPublicHalf) {
    struct stat st {};
    ASSERT_EQ(stat(m_dir.File("release-key").c_str(), &st), 0);
    // Only the owner may read or write the secret key file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The .pub file holds the public key followed by a newline, and ReleasePublicKey must derive
    // the same key from the secret.
    EXPECT_EQ(test::ReadFile(m_dir.File("release-key.pub")), m_publicKey + "\n");
    EXPECT_EQ(ReleasePublicKey(m_secretKey), m_publicKey);
    EXPECT_EQ(Base64Decode(m_publicKey).size(), crypto_sign_PUBLICKEYBYTES);

    // A second keygen keeps the key that clients already trust.
    const std::string before = test::ReadFile(m_dir.File("release-key"));
    // A second keygen on an existing path returns kConflict and leaves the secret file byte for
    // byte as it was.
    auto again = MakeReleaseKey(m_dir.File("release-key"));
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().code, ErrorCode::kConflict);
    EXPECT_EQ(test::ReadFile(m_dir.File("release-key")), before);

    // Both a file that holds no usable secret key and a path that does not exist must be refused.
    test::WriteFile(m_dir.File("not-a-key"), "c2hvcnQ=\n");
    EXPECT_FALSE(ReadReleaseSecretKey(m_dir.File("not-a-key")).ok());
    EXPECT_FALSE(ReadReleaseSecretKey(m_dir.File("missing")).ok());
}

TEST_F(ReleaseTest, addCopiesTheFileAndSignsItsVersionUrlAndDigest) {
    auto release = Add(Build("wexo", "new build bytes"), "1.2.0");
    ASSERT_TRUE(release.ok()) << release.error().message;
    EXPECT_EQ(release->sFileName, "wexo-1.2.0");
    EXPECT_EQ(release->sUrl, "https://tasks.example.com/releases/wexo-1.2.0");
    EXPECT_EQ(test::ReadFile(m_dir.File("releases/wexo-1.2.0")), "new build bytes");
    EXPECT_TRUE(SignatureHolds(release.value(), m_publicKey));

    // Another key, another version, another URL or another digest: no longer valid.
    Release other = release.value();
    other.sVersion = "1.2.1";
    EXPECT_FALSE(SignatureHolds(other, m_publicKey));
    other = release.value();
    other.sUrl = "https://evil.example.com/wexo-1.2.0";
    EXPECT_FALSE(SignatureHolds(other, m_publicKey));
    other = release.value();
    // Replaces the first hex digit with '0', or with '1' if it already was '0', so the digest
    // always differs.
    other.sSha256[0] = other.sSha256[0] == '0' ? '1' : '0';
    EXPECT_FALSE(SignatureHolds(other, m_publicKey));
    // A key pair that did not sign this release must not verify it.
    auto stranger = MakeReleaseKey(m_dir.File("other-key"));
    ASSERT_TRUE(stranger.ok());
    EXPECT_FALSE(SignatureHolds(release.value(), stranger->sPublicKey));
}

TEST_F(ReleaseTest, theDigestIsTheFilesSha256) {
    auto release = Add(Build("wexo", "abc"), "1.0");
    ASSERT_TRUE(release.ok()) << release.error().message;
    // A fixed lowercase hex SHA-256 of the three file bytes, so the digest comes from the file
    // contents and not from its name or path.
    EXPECT_EQ(release->sSha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(ReleaseTest, aReleaseKeepsAnExtensionThatNamesAKindOfFile) {
    struct Case {
        const char* source;
        const char* version;
        const char* file;
    };
    // The file name is always wexo-version. .exe and .AppImage are kept; no extension and
    // .manifest give no extension. A capital letter in the source name does not reach the release
    // name.
    for (const Case& c : {Case{"Wexo.exe", "1.0.0", "wexo-1.0.0.exe"},
                          Case{"wexo.AppImage", "1.1.0", "wexo-1.1.0.AppImage"},
                          Case{"wexo-0.9.9", "1.2.0", "wexo-1.2.0"},
                          Case{"wexo.manifest", "1.3.0", "wexo-1.3.0"}}) {
        SCOPED_TRACE(c.source);
        auto release = Add(Build(c.source, c.source), c.version);
        ASSERT_TRUE(release.ok()) << release.error().message;
        EXPECT_EQ(release->sFileName, c.file);
        // ReleaseFile maps a release file name to its path inside the releases folder.
        EXPECT_EQ(m_updates.ReleaseFile(c.file).value(),
                  m_dir.File(std::string("releases/") + c.file));
    }
}

TEST_F(ReleaseTest, addRefusesWhatCannotBeReleased) {
    const std::string build = Build("wexo", "x");
    ASSERT_TRUE(Add(build, "1.0.0").ok());
    auto twice = Add(build, "1.0.0");
    ASSERT_FALSE(twice.ok());
    EXPECT_EQ(twice.error().code, ErrorCode::kConflict);
    EXPECT_FALSE(Add(build, "1.x").ok());
    EXPECT_FALSE(Add(build, "").ok());
    EXPECT_FALSE(Add(m_dir.File("builds/missing"), "2.0.0").ok());
    // A directory as the source is refused like a missing file.
    EXPECT_FALSE(Add(m_dir.File("builds"), "2.0.1").ok());
    // A URL base with a space and a secret key that is too short are refused before anything is
    // released.
    EXPECT_FALSE(m_updates.AddRelease(build, "2.0.2", "https://host/with space", m_secretKey).ok());
    EXPECT_FALSE(m_updates.AddRelease(build, "2.0.3", "https://host", "short key").ok());
    // Nothing of the refused ones is offered.
    EXPECT_EQ(m_updates.NewerThan("0.1").value()->sVersion, "1.0.0");
}

TEST_F(ReleaseTest, theNewestSignedReleaseAboveTheAskedVersionIsOffered) {
    // Versions are added out of order. 0.11.0 must rank above 0.10.2 and 0.9.0 by number, which a
    // plain string order would not give.
    for (const char* version : {"0.9.0", "0.11.0", "0.10.2"})
        ASSERT_TRUE(Add(Build("wexo", version), version).ok());
    // Files dropped in without a manifest are neither offered nor served.
    test::WriteFile(m_dir.File("releases/wexo-0.12.0"), "unsigned");
    test::WriteFile(m_dir.File("releases/readme"), "x");

    auto newer = m_updates.NewerThan("0.9.0");
    ASSERT_TRUE(newer.ok());
    ASSERT_TRUE(newer.value().has_value());
    EXPECT_EQ(newer.value()->sVersion, "0.11.0");
    EXPECT_EQ(newer.value()->sFileName, "wexo-0.11.0");
    EXPECT_TRUE(SignatureHolds(*newer.value(), m_publicKey));
    // A version equal to the newest, here "0.11" against 0.11.0, gets nothing offered. A version
    // that does not parse is an error.
    EXPECT_FALSE(m_updates.NewerThan("0.11").value().has_value());
    EXPECT_FALSE(m_updates.NewerThan("0.9.x").ok());
    // A releases folder that does not exist gives an ok result with nothing offered, not an error.
    EXPECT_FALSE(UpdateService(m_dir.File("missing")).NewerThan("0.1").value().has_value());
    EXPECT_FALSE(m_updates.ReleaseFile("wexo-0.12.0").ok());
    // Manifests themselves are not served, and neither is a file without a manifest.
    EXPECT_FALSE(m_updates.ReleaseFile("wexo-0.11.0.manifest").ok());
    EXPECT_TRUE(m_updates.ReleaseFile("wexo-0.11.0").ok());
}

TEST_F(ReleaseTest, aManifestThatNamesAnotherFileIsIgnored) {
    ASSERT_TRUE(Add(Build("wexo", "one"), "1.0.0").ok());
    ASSERT_TRUE(Add(Build("wexo", "two"), "2.0.0").ok());
    // The 2.0.0 manifest pointed at the 1.0.0 file, or at a path outside.
    const std::string manifest = m_dir.File("releases/wexo-2.0.0.manifest");
    std::string text = test::ReadFile(manifest);
    for (const char* file : {"wexo-1.0.0", "../wexo-2.0.0"}) {
        SCOPED_TRACE(file);
        std::string changed = text;
        // 12 is the length of "wexo-2.0.0" with its two quotes, so the quoted name is swapped
        // whole for the one given.
        changed.replace(changed.find("\"wexo-2.0.0\""), 12, std::string("\"") + file + "\"");
        test::WriteFile(manifest, changed);
        // With its manifest pointing elsewhere, 2.0.0 is dropped: 1.0.0 is offered and the 2.0.0
        // file is not served.
        EXPECT_EQ(m_updates.NewerThan("0.1").value()->sVersion, "1.0.0");
        EXPECT_FALSE(m_updates.ReleaseFile("wexo-2.0.0").ok());
    }
}

}  // namespace
}  // namespace wexo::server
