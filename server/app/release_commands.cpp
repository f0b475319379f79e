/*
 * Implements "release keygen", which makes the key pair that signs releases, and "release add",
 * which copies a file into the releases folder and signs its manifest. RunRelease picks one by its
 * arguments and by whether a version was given. main has already taken --version out of the
 * options.
 */
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "commands.h"
#include "server/release_keys.h"
#include "server/update_service.h"

namespace wexo::server {

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "wexo-server: %s\n", message.c_str());
    return 1;
}

int RunKeygen(const ServerConfig& config) {
    std::error_code ec;
    const std::filesystem::path folder =
        std::filesystem::path(config.sReleaseKeyFile).parent_path();
    if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        if (ec) return Fail("cannot create \"" + folder.string() + "\": " + ec.message());
        // A newly made key folder is limited to its owner (0700). A folder that already exists
        // keeps its mode.
        chmod(folder.c_str(), 0700);
    }
    auto files = MakeReleaseKey(config.sReleaseKeyFile);
    if (!files) return Fail(files.error().message);
    // File names and advice go to stderr, so stdout carries only the public key, where a script
    // can capture it.
    std::fprintf(stderr,
                 "secret key: %s (keep it safe; whoever holds it can sign updates)\n"
                 "public key: %s\n",
                 files->sSecretFile.c_str(), files->sPublicFile.c_str());
    // The value clients are given as their update key.
    std::printf("%s\n", files->sPublicKey.c_str());
    return 0;
}

int RunAdd(const ServerConfig& config, const std::string& file, const std::string& version) {
    if (config.http.sPublicUrl.empty())
        return Fail(
            "a release is signed with the address clients download it from: set public_url "
            "(or give --public-url)");
    auto key = ReadReleaseSecretKey(config.sReleaseKeyFile);
    if (!key) return Fail(key.error().message + " (make one with: wexo-server release keygen)");
    std::string base = config.http.sPublicUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    UpdateService updates(config.sReleasesDir);
    auto release = updates.AddRelease(file, version, base + "/releases", key.value());
    if (!release) return Fail(release.error().message);
    std::fprintf(stderr, "release %s added: %s\nsha256 %s\n", release->sVersion.c_str(),
                 release->sUrl.c_str(), release->sSha256.c_str());
    return 0;
}

}  // namespace

int RunRelease(const ServerConfig& config, const CommandLine& command, const std::string& version) {
    const std::vector<std::string>& args = command.vArguments;
    // keygen refuses a --version. add needs a version and exactly one file argument. Anything else
    // prints the usage and returns 1.
    if (args.size() == 1 && args[0] == "keygen" && version.empty()) return RunKeygen(config);
    if (args.size() == 2 && args[0] == "add" && !version.empty())
        return RunAdd(config, args[1], version);
    return Fail("usage: wexo-server release keygen | wexo-server release add FILE --version V");
}

}  // namespace wexo::server
