/*
 * Keeps the releases folder: it names release and manifest files, adds releases, and answers which
 * release is newer and which file may be served. AddRelease copies the source through AtomicFile
 * while hashing it with SHA-256 and signs the version, URL and digest with the release key. Only
 * then does it commit the copy and write the JSON manifest. NewerThan and ReleaseFile read
 * manifests through ReadManifest, which accepts one only when its file name, version and fields
 * agree.
 */
#include "server/update_service.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "server/release_keys.h"
#include "wire/json_values.h"
#include "wire/update_offer.h"

namespace wexo::server {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kManifestExtension = ".manifest";

}  // namespace

std::optional<std::string> ReleaseVersion(std::string_view name) {
    constexpr std::string_view prefix = "wexo-";
    if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
    std::string_view rest = name.substr(prefix.size());
    // The version is the longest leading run of digits and dots that parses;
    // what follows must be an extension (".exe") or nothing.
    std::size_t end = 0;
    while (end < rest.size() && ((rest[end] >= '0' && rest[end] <= '9') || rest[end] == '.')) ++end;
    std::string_view version = rest.substr(0, end);
    std::string_view extension;
    while (!version.empty() && version.back() == '.') version.remove_suffix(1);
    extension = rest.substr(version.size());
    if (!IsVersionNumber(version)) return std::nullopt;
    if (!extension.empty()) {
        // The extension is a dot and at least one letter or digit, so "wexo-1.2.0.tar.gz" fails at
        // its second dot and "wexo-1.2.0-beta" fails at "-"; "wexo-1.2.0.manifest" does pass, so
        // callers exclude manifests themselves.
        if (extension.front() != '.' || extension.size() == 1) return std::nullopt;
        for (char c : extension.substr(1)) {
            bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            if (!ok) return std::nullopt;
        }
    }
    return std::string(version);
}

std::string ManifestName(std::string_view version) {
    return "wexo-" + std::string(version) + std::string(kManifestExtension);
}

namespace {

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The source's extension when it names a kind of file (".exe", ".AppImage"),
// not a last version number ("wexo-1.2.0" has none).
std::string ReleaseExtension(const std::string& sourceFile) {
    const std::string extension = fs::path(sourceFile).extension().string();
    if (extension.size() < 2 || extension == kManifestExtension) return {};
    bool letter = false;
    for (char c : extension.substr(1)) {
        const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alpha && !(c >= '0' && c <= '9')) return {};
        letter = letter || alpha;
    }
    // A digits-only extension is the last version part that fs::path split off: "wexo-1.2.0" gives
    // ".0", which is not kept.
    return letter ? extension : std::string();
}

// Writes `path` whole or not at all: a temporary file in the same folder,
// flushed, then renamed into place.
class AtomicFile {
public:
    explicit AtomicFile(std::string path) : m_path(std::move(path)) {}
    ~AtomicFile() {
        if (m_fd >= 0) ::close(m_fd);
        // A file that was opened but never committed leaves no temporary file behind.
        if (!m_temp.empty()) ::unlink(m_temp.c_str());
    }

    bool Open() {
        const fs::path target(m_path);
        // The temporary file sits in the target's folder so that the rename replaces the target in
        // one step on the same file system; mkostemp fills in the XXXXXX in place.
        m_temp =
            (target.parent_path() / ("." + target.filename().string() + ".part-XXXXXX")).string();
        m_fd = ::mkostemp(m_temp.data(), O_CLOEXEC);
        if (m_fd < 0) m_temp.clear();
        return m_fd >= 0;
    }

    bool Write(const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t n = ::write(m_fd, data, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    bool Commit(mode_t mode) {
        // mkostemp creates the file as 0600, so the final mode is set before the sync and the
        // rename.
        const bool ok = ::fchmod(m_fd, mode) == 0 && ::fsync(m_fd) == 0;
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        if (!ok || !closed || ::rename(m_temp.c_str(), m_path.c_str()) != 0) return false;
        // After the rename the temporary name is the target itself, so clearing it stops the
        // destructor from deleting the published file.
        m_temp.clear();
        return true;
    }

private:
    std::string m_path;
    std::string m_temp;
    int m_fd = -1;
};

Error Invalid(std::string message) {
    return MakeError(ErrorCode::kInvalid, std::move(message));
}

}  // namespace

std::optional<Release> UpdateService::ReadManifest(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    Json::Value manifest;
    if (!ParseJson(text.str(), manifest) || !manifest.isObject()) return std::nullopt;
    // A manifest named "wexo-1.2.0.manifest" whose file is "wexo-1.3.0.exe" is refused, because
    // ReleaseVersion gives "1.3.0" for that file.
    Release release{ReadText(manifest, "version"), ReadText(manifest, "file"),
                    ReadText(manifest, "update_url"), ReadText(manifest, "sha256"),
                    ReadText(manifest, "signature")};
    // A manifest describes its own version's file, and nothing outside the folder.
    if (ReleaseVersion(release.sFileName) != release.sVersion ||
        fs::path(path).filename().string() != ManifestName(release.sVersion) ||
        !UpdateFieldsValid(release.sVersion, release.sUrl, release.sSha256))
        return std::nullopt;
    return release;
}

Result<std::optional<Release>> UpdateService::NewerThan(std::string_view version) const {
    if (!IsVersionNumber(version)) return MakeError(ErrorCode::kInvalid, "not a version number");
    std::optional<Release> newest;
    std::error_code ec;
    // A missing or unreadable folder sets ec and yields no entries, so the answer is nullopt and
    // not an error.
    for (const auto& item : fs::directory_iterator(m_dir, ec)) {
        const std::string name = item.path().filename().string();
        if (!EndsWith(name, kManifestExtension) || !item.is_regular_file(ec)) continue;
        std::optional<Release> release = ReadManifest(item.path().string());
        if (!release) continue;
        // value_or(0) treats versions that CompareVersions cannot order as equal, so they are
        // skipped. For current 1.2.0 and manifests 1.1.0, 1.3.0 and 1.2.5, the answer is 1.3.0.
        if (CompareVersions(release->sVersion, version).value_or(0) <= 0) continue;
        if (!newest || CompareVersions(release->sVersion, newest->sVersion).value_or(0) > 0)
            newest = std::move(release);
    }
    return newest;
}

Result<std::string> UpdateService::ReleaseFile(std::string_view fileName) const {
    // Only names of the release pattern, which hold no "/" and no "..", and
    // only files that a manifest names.
    const std::optional<std::string> version = ReleaseVersion(fileName);
    // Manifests are refused here by name, since ReleaseVersion accepts ".manifest" as an
    // extension.
    if (!version || m_dir.empty() || EndsWith(fileName, kManifestExtension))
        return MakeError(ErrorCode::kNotFound, "no such release");
    const std::optional<Release> release =
        ReadManifest((fs::path(m_dir) / ManifestName(*version)).string());
    const fs::path path = fs::path(m_dir) / std::string(fileName);
    std::error_code ec;
    // The manifest must name exactly the file asked for: a request for "wexo-1.2.0.exe" whose
    // manifest names "wexo-1.2.0" gets kNotFound.
    if (!release || release->sFileName != fileName || !fs::is_regular_file(path, ec))
        return MakeError(ErrorCode::kNotFound, "no such release");
    return path.string();
}

Result<Release> UpdateService::AddRelease(const std::string& sourceFile, const std::string& version,
                                          std::string_view urlBase,
                                          const std::string& secretKey) const {
    if (!IsVersionNumber(version)) return Invalid("\"" + version + "\" is not a version number");
    if (sodium_init() < 0) return Invalid("the crypto library cannot start");
    Release release;
    release.sVersion = version;
    release.sFileName = "wexo-" + version + ReleaseExtension(sourceFile);
    while (!urlBase.empty() && urlBase.back() == '/') urlBase.remove_suffix(1);
    release.sUrl = std::string(urlBase) + "/" + release.sFileName;

    std::error_code ec;
    fs::create_directories(m_dir, ec);
    const std::string manifestPath = (fs::path(m_dir) / ManifestName(version)).string();
    // The version is checked before anything is copied, so a released version's file and manifest
    // are left untouched.
    if (fs::exists(manifestPath, ec))
        return MakeError(ErrorCode::kConflict,
                         "version " + version + " is released already (" + manifestPath + ")");
    std::ifstream in(sourceFile, std::ios::binary);
    if (!in || !fs::is_regular_file(sourceFile, ec))
        return Invalid("cannot read \"" + sourceFile + "\"");

    // The digest is taken of the bytes written, which are the bytes served.
    AtomicFile copy((fs::path(m_dir) / release.sFileName).string());
    if (!copy.Open())
        return Invalid("cannot write into \"" + m_dir + "\": " + std::strerror(errno));
    crypto_hash_sha256_state hash;
    crypto_hash_sha256_init(&hash);
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        // The loop ends when a read returns nothing; a last partial block is still hashed and
        // written.
        if (got == 0) break;
        crypto_hash_sha256_update(&hash, reinterpret_cast<const unsigned char*>(buffer.data()),
                                  got);
        if (!copy.Write(buffer.data(), got))
            return Invalid("cannot write into \"" + m_dir + "\": " + std::strerror(errno));
    }
    // bad() marks a real read error, which a normal end of file does not set.
    if (in.bad()) return Invalid("cannot read \"" + sourceFile + "\"");
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&hash, digest);
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    release.sSha256 = hex;

    const std::string signedText =
        UpdateSignedText(release.sVersion, release.sUrl, release.sSha256);
    if (signedText.empty())
        return Invalid("\"" + release.sUrl + "\" is not a usable download address");
    release.sSignature = SignWithReleaseKey(secretKey, signedText);
    if (release.sSignature.empty()) return Invalid("the release key is not usable");

    Json::Value manifest(Json::objectValue);
    manifest["file"] = release.sFileName;
    manifest["version"] = release.sVersion;
    manifest["update_url"] = release.sUrl;
    manifest["sha256"] = release.sSha256;
    manifest["signature"] = release.sSignature;
    const std::string manifestText = WriteBody(manifest);
    AtomicFile manifestFile(manifestPath);
    // The release file is renamed into place only after it is signed and before its manifest
    // exists, so a manifest never appears without its file. A failed manifest leaves a file that
    // is neither offered nor served.
    if (!copy.Commit(0644) || !manifestFile.Open() ||
        !manifestFile.Write(manifestText.data(), manifestText.size()) || !manifestFile.Commit(0644))
        return Invalid("cannot write into \"" + m_dir + "\": " + std::strerror(errno));
    return release;
}

}  // namespace wexo::server
