// wexo-bench-serverfill DB LOGIN N
// Adds the account LOGIN (password "bench-password") to the SQLite storage
// DB of a wexo-server that does not run yet, with N tasks of
// bench_tasks.h, so that benchmarks can pull large accounts at once.
#include <cstdio>
#include <cstdlib>

#include "bench_tasks.h"
#include "server/storage_backends.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: wexo-bench-serverfill DB LOGIN N\n");
        return 2;
    }
    auto storage = wexo::server::OpenSqliteStorage(argv[1], 1);
    std::string why;
    if (!storage || !storage.value()->CreateSchema() ||
        !wexo::bench::Fill(*storage.value(), argv[2], std::atoi(argv[3]), &why)) {
        std::fprintf(stderr, "wexo-bench-serverfill: %s\n",
                     storage ? why.c_str() : storage.error().message.c_str());
        return 1;
    }
    return 0;
}
