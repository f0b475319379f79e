/*
 * Runs the administrator commands that prepare the data folder and manage accounts from the shell.
 * Each command opens the configured storage itself and reports problems through Fail, which prints
 * to stderr and returns exit code 1.
 */
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "commands.h"
#include "open_storage.h"
#include "password_input.h"
#include "server/account_service.h"

namespace wexo::server {

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "wexo-server: %s\n", message.c_str());
    return 1;
}

}  // namespace

int RunInit(const ServerConfig& config, const CommandLine&) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(config.sDataDir, ec);
    if (ec)
        return Fail("cannot create the data folder \"" + config.sDataDir + "\": " + ec.message());
    chmod(config.sDataDir.c_str(), 0700);
    // An existing settings file is left alone, so running init again keeps earlier edits.
    if (!fs::exists(config.sConfigFile)) {
        // It may name a database password: only its owner reads it.
        std::ofstream out(config.sConfigFile);
        out << DefaultConfigText(config);
        out.close();
        // Checked after close so that a failed flush also counts as a failed write.
        if (!out) return Fail("cannot write \"" + config.sConfigFile + "\"");
        chmod(config.sConfigFile.c_str(), 0600);
        std::fprintf(stderr, "wrote %s\n", config.sConfigFile.c_str());
    }
    fs::create_directories(config.sReleasesDir, ec);
    // Opening the storage is the step that reports whether the database is usable. A missing
    // certificate below only prints advice, and init still exits 0.
    auto storage = OpenConfiguredStorage(config);
    if (!storage) return Fail("cannot open the database: " + storage.error().message);
    std::fprintf(stderr, "database ready (%s)\n", config.sStorage.c_str());
    if (!fs::exists(config.http.sCertFile) || !fs::exists(config.http.sKeyFile)) {
        std::fprintf(stderr,
                     "no certificate yet: put the certificate (PEM, with its chain) in %s and its "
                     "key in %s, or set cert and key in %s\n",
                     config.http.sCertFile.c_str(), config.http.sKeyFile.c_str(),
                     config.sConfigFile.c_str());
    }
    return 0;
}

int RunAddUser(const ServerConfig& config, const CommandLine& command) {
    if (command.vArguments.size() != 2) return Fail("usage: wexo-server adduser USER_NAME EMAIL");
    auto storage = OpenConfiguredStorage(config);
    if (!storage) return Fail("cannot open the database: " + storage.error().message);
    // The password is asked for only after the database opened, so a broken setup fails before
    // prompting. A failed read returns 1 with no further message here.
    auto password = ReadNewPassword();
    if (!password) return 1;
    AccountService accounts(*storage.value(), config.accounts);
    // The one typed password fills both password fields of the request.
    SignUp request{command.vArguments[0], command.vArguments[1], *password, *password};
    auto account = accounts.AddUser(request);
    if (!account) return Fail(account.error().message);
    std::fprintf(stderr, "account %s <%s> created\n", account->sUsername.c_str(),
                 account->sEmail.c_str());
    return 0;
}

int RunPasswd(const ServerConfig& config, const CommandLine& command) {
    if (command.vArguments.size() != 1) return Fail("usage: wexo-server passwd USER_NAME_OR_EMAIL");
    auto storage = OpenConfiguredStorage(config);
    if (!storage) return Fail("cannot open the database: " + storage.error().message);
    AccountService accounts(*storage.value(), config.accounts);
    auto password = ReadNewPassword();
    if (!password) return 1;
    auto r = accounts.SetPassword(command.vArguments[0], *password);
    if (!r) {
        // A missing account gets its own message naming what was typed, which may be a user name
        // or an email.
        if (r.error().code == ErrorCode::kNotFound)
            return Fail("no account \"" + command.vArguments[0] + "\"");
        return Fail(r.error().message);
    }
    std::fprintf(stderr, "password of %s changed\n", command.vArguments[0].c_str());
    return 0;
}

}  // namespace wexo::server
