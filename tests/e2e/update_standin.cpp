// Stands in for the desktop program in the update tests: it checks for a new
// version when its session's worker starts and installs the download when it
// ends, as wexo does, and tells its own version.
//   update-standin --version
//   update-standin --check --api-url URL --ca-file FILE --user NAME   (password on stdin)
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <iostream>
#include <string>

#include "lang/language_table.h"
#include "session/session.h"
#include "settings/session_account.h"
#include "update/self_update.h"

namespace {

const char* StateName(wexo::UpdateState state) {
    switch (state) {
        case wexo::UpdateState::kNotChecked:
            return "not checked";
        case wexo::UpdateState::kUpToDate:
            return "up to date";
        case wexo::UpdateState::kReady:
            return "ready";
        case wexo::UpdateState::kAvailable:
            return "available";
        case wexo::UpdateState::kFailed:
            return "failed";
        case wexo::UpdateState::kRefused:
            return "refused";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", WEXO_STANDIN_VERSION);
        return 0;
    }
    wexo::SessionOptions options;
    options.sProgram = "update-standin";
    options.sVersion = WEXO_STANDIN_VERSION;
    options.bSelfUpdate = true;
    std::string user;
    bool check = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--check") {
            check = true;
        } else if (arg == "--api-url" && hasValue) {
            options.commandLine.sApiBase = options.commandLine.sUpdateServer = argv[++i];
        } else if (arg == "--ca-file" && hasValue) {
            options.sExtraCaFile = argv[++i];
        } else if (arg == "--user" && hasValue) {
            user = argv[++i];
        } else {
            std::fprintf(stderr, "update-standin: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    if (!check || user.empty()) return 2;
    wexo::LoadLanguageTableFromText(0, wexo::BuiltinLanguageText());
    std::string password;
    std::getline(std::cin, password);
    SetSessionAccount(user);
    SetSessionPassword(password);

    std::promise<wexo::UpdateStatus> found;
    options.updateDone = [&found](const wexo::UpdateStatus& status) { found.set_value(status); };
    {
        wexo::Session session(options);
        if (const WxResult code = session.StartDataLayer(); code != WX_OK) {
            std::fprintf(stderr, "update-standin: no session (%x)\n", code);
            return 1;
        }
        session.Worker().Start();
        std::future<wexo::UpdateStatus> status = found.get_future();
        if (status.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
            std::fprintf(stderr, "update-standin: the check did not end\n");
            return 1;
        }
        const wexo::UpdateStatus result = status.get();
        std::printf("%s\n%s\n", StateName(result.state), wexo::UpdateStatusText(result).c_str());
        session.StopDataLayer();
    }
    const WxResult installed = wexo::InstallPendingUpdate();
    if (installed == WX_OK) {
        std::printf("installed\n");
    } else if (installed != WX_S_UPDATE_NONE) {
        std::printf("not installed: %s\n",
                    wexo::UpdateStatusText(wexo::LastUpdateStatus()).c_str());
    }
    return 0;
}
