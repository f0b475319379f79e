// wexo-bench-fill DIR N [--taskwarrior FILE] [--bodies FILE]
// Adds N tasks (marked as local changes, in one transaction) to the store in
// DIR; with --taskwarrior, also writes the same tasks as a Taskwarrior import
// file, so both programs hold the same list; with --bodies, the request body
// of each task, one a line, as a push sends them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "store/task_store.h"
#include "wire/record_writers.h"

int main(int argc, char** argv) {
    std::ofstream taskwarrior;
    std::ofstream bodies;
    for (int i = 3; i < argc; i += 2) {
        if (i + 1 < argc && std::strcmp(argv[i], "--taskwarrior") == 0) {
            taskwarrior.open(argv[i + 1]);
        } else if (i + 1 < argc && std::strcmp(argv[i], "--bodies") == 0) {
            bodies.open(argv[i + 1]);
        } else {
            argc = 0;
        }
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: wexo-bench-fill DIR N [--taskwarrior FILE] [--bodies FILE]\n");
        return 2;
    }
    const int count = std::atoi(argv[2]);
    TaskStore store(argv[1]);
    store.OpenDatabase();
    if (store.CreateSchema() != WX_OK || store.LoadStore() != WX_OK) {
        std::fprintf(stderr, "wexo-bench-fill: %s\n", store.LastError().c_str());
        return 1;
    }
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
        if (bodies.is_open()) {
            std::string body = wexo::TaskToJson(t);
            std::erase(body, '\n');
            bodies << body << '\n';
        }
    }
    if (transaction.Commit() != WX_OK) {
        std::fprintf(stderr, "wexo-bench-fill: %s\n", store.LastError().c_str());
        return 1;
    }
    return 0;
}
