// wexo-cli: the local store from the command line.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "store/data_dir.h"
#include "store/task_store.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: wexo-cli [--data-dir DIR] info\n"
                 "  info    open (or create) the local database and show its folder and tables\n");
    return 2;
}

int Info(TaskStore& store) {
    WxResult open = store.OpenDatabase();
    if (store.CreateSchema() != WX_OK) {
        std::fprintf(stderr, "wexo-cli: cannot open the database in %s: %s\n", store.DataDir().c_str(),
                     store.LastError().c_str());
        return 1;
    }
    std::printf("data directory: %s\n", store.DataDir().c_str());
    std::printf("database:       %s%s\n", store.DatabasePath().c_str(),
                open == WX_S_DB_LEGACY ? " (legacy file, to be migrated)" : "");
    std::vector<SProperty> tables;
    store.QueryRows(std::string("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                "'sqlite_%' ORDER BY name;"),
                    tables);
    for (const SProperty& t : tables) {
        const std::string& name = t.at("name");
        std::vector<SProperty> count;
        store.QueryRows("SELECT count(*) AS n FROM [" + name + "];", count);
        std::printf("  %-16s %s rows\n", name.c_str(), count.empty() ? "?" : count[0].at("n").c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dataDir;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--data-dir") == 0 && i + 1 < argc) {
            dataDir = argv[++i];
        } else {
            args.emplace_back(argv[i]);
        }
    }
    if (args.empty()) args.emplace_back("info");
    TaskStore store(wexo::ResolveDataDir(dataDir));
    g_pStore = &store;
    int rc = args[0] == "info" ? Info(store) : Usage();
    g_pStore = nullptr;
    return rc;
}
