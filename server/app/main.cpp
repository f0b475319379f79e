/*
 * Parses the command line, checks the command name, loads the settings and hands them to the
 * matching command function, whose return value becomes the process's exit status. Any failure
 * before a command runs exits with status 2.
 */
#include <cstdio>
#include <string>

#include "commands.h"
#include "server/config.h"

namespace {

const char* const kUsage =
    "usage: wexo-server COMMAND [ARGUMENTS] [--OPTION VALUE ...]\n"
    "\n"
    "  init                       create the data folder, its settings file and the database\n"
    "  adduser USER_NAME EMAIL    make an account (the password is asked, or read from stdin)\n"
    "  passwd USER_NAME|EMAIL     set a new password (asked, or read from stdin)\n"
    "  serve                      run the service until SIGTERM or SIGINT\n"
    "  release keygen             make the key pair that signs releases (release_key)\n"
    "  release add FILE --version VERSION\n"
    "                             copy FILE into the releases folder and sign its manifest\n"
    "\n"
    "Options: --data-dir DIR (or WEXO_DATA_DIR), --config FILE, and every setting of the\n"
    "settings file as --NAME VALUE (for instance --listen 127.0.0.1:8443, --port 0,\n"
    "--port-file FILE, --storage postgresql --postgres CONNINFO). Passwords are never\n"
    "taken from the command line.\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace wexo::server;
    auto command = ParseCommandLine(argc, argv);
    if (!command) {
        std::fprintf(stderr, "wexo-server: %s\n%s", command.error().message.c_str(), kUsage);
        return 2;
    }
    const std::string& name = command->sCommand;
    // An empty command without --help is an error, so the usage goes to stderr with status 2.
    // "help", or --help with or without a command, prints the usage to stdout and exits with 0.
    if (name.empty() || name == "help" || command->options.count("help")) {
        std::fputs(kUsage, name.empty() && !command->options.count("help") ? stderr : stdout);
        return name.empty() && !command->options.count("help") ? 2 : 0;
    }
    if (name != "init" && name != "adduser" && name != "passwd" && name != "serve" &&
        name != "release") {
        std::fprintf(stderr, "wexo-server: unknown command \"%s\"\n%s", name.c_str(), kUsage);
        return 2;
    }
    // The release's version is an argument of "release add", not a setting.
    std::string releaseVersion;
    // --version is taken out of the options before LoadConfig runs, because LoadConfig rejects
    // unknown names. For the other commands a --version stays in the options and is rejected
    // there.
    if (name == "release") {
        if (auto it = command->options.find("version"); it != command->options.end()) {
            releaseVersion = it->second;
            command->options.erase(it);
        }
    }
    auto config = LoadConfig(command.value());
    if (!config) {
        std::fprintf(stderr, "wexo-server: %s\n", config.error().message.c_str());
        return 2;
    }
    if (name == "init") return RunInit(config.value(), command.value());
    if (name == "adduser") return RunAddUser(config.value(), command.value());
    if (name == "passwd") return RunPasswd(config.value(), command.value());
    if (name == "release") return RunRelease(config.value(), command.value(), releaseVersion);
    // After the name check above, only "serve" can reach this line, so it needs no test of its
    // own.
    return RunServe(config.value());
}
