// wexo-bench-fill DIR N [--taskwarrior FILE]
// Adds N tasks (marked as local changes, in one transaction) to the store in
// DIR; with --taskwarrior, also writes the same tasks as a Taskwarrior import
// file, so both programs hold the same list.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "store/task_store.h"

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "--taskwarrior") == 0)) {
        std::fprintf(stderr, "usage: wexo-bench-fill DIR N [--taskwarrior FILE]\n");
        return 2;
    }
    const int count = std::atoi(argv[2]);
    TaskStore store(argv[1]);
    store.OpenDatabase();
    if (store.CreateSchema() != WX_OK || store.LoadStore() != WX_OK) {
        std::fprintf(stderr, "wexo-bench-fill: %s\n", store.LastError().c_str());
        return 1;
    }
    std::ofstream taskwarrior;
    if (argc == 5) taskwarrior.open(argv[4]);
    static const char* kProjects[] = {"Home", "Work", "Garden", "Travel"};
    StoreTransaction transaction(store);
    for (int i = 0; i < count; ++i) {
        TaskRecord t;
        t.sTitle = "Task number " + std::to_string(i);
        t.sAttribute = "next";
        t.sProject = kProjects[i % 4];
        if (i % 3 == 0) t.vTags = {"errands"};
        if (store.AddTask(t, true) != WX_OK) {
            std::fprintf(stderr, "wexo-bench-fill: %s\n", store.LastError().c_str());
            return 1;
        }
        if (taskwarrior.is_open())
            taskwarrior << "{\"description\":\"" << t.sTitle << "\",\"project\":\"" << t.sProject
                        << "\",\"status\":\"pending\",\"entry\":\"20261201T000000Z\""
                        << (i % 3 == 0 ? ",\"tags\":[\"errands\"]" : "") << "}\n";
    }
    if (transaction.Commit() != WX_OK) {
        std::fprintf(stderr, "wexo-bench-fill: %s\n", store.LastError().c_str());
        return 1;
    }
    return 0;
}
