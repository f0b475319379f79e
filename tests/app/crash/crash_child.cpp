// Crashes on purpose, as the crash dump tests ask:
//   crash_child FOLDER segv|abort|fpe|overflow main|worker
// It works in FOLDER, installs the crash handler as the desktop program
// does, and crashes on its main thread or on a sync worker whose thread
// start hook prepares it, as the session's does.
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "crash/crash_handler.h"
#include "sync/sync_engine.h"

// Exported (the program is linked with -rdynamic) and never inlined, so the
// backtrace names them.
extern "C" {

volatile int g_zero = 0;
volatile int g_one = 1;
volatile int g_after = 0;
volatile int g_depthLimit = 1 << 30;
// Called through a pointer the compiler cannot see through, so the call is
// not the function's last instruction and its frame stays in the backtrace.
void (*volatile g_abort)() = std::abort;
int* volatile g_nowhere = reinterpret_cast<int*>(0x10);

__attribute__((noinline)) void WexoCrashByNullWrite() {
    *g_nowhere = 1;
}

__attribute__((noinline)) void WexoCrashByAbort() {
    g_abort();
    g_after = 1;
}

__attribute__((noinline)) int WexoCrashByDivision() {
#if defined(__x86_64__) || defined(__i386__)
    return g_one / g_zero;
#else
    // Integer division by zero does not trap here.
    std::raise(SIGFPE);
    return 0;
#endif
}

__attribute__((noinline)) int WexoCrashByRecursion(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth > g_depthLimit) return frame[0];
    return WexoCrashByRecursion(depth + 1) + frame[0];
}
}

namespace {

void Crash(const std::string& mode) {
    if (mode == "segv") WexoCrashByNullWrite();
    if (mode == "abort") WexoCrashByAbort();
    if (mode == "fpe") WexoCrashByDivision();
    if (mode == "overflow") WexoCrashByRecursion(0);
    std::fprintf(stderr, "crash_child: no crash for \"%s\"\n", mode.c_str());
    std::_Exit(3);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || ::chdir(argv[1]) != 0) return 2;
    // The tests want the dump, not the system's core file.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    wexo::InstallCrashHandler();
    const std::string mode = argv[2];
    if (std::strcmp(argv[3], "main") == 0) Crash(mode);

    wexo::SyncEnvironment environment;
    environment.threadStart = wexo::PrepareThreadForCrashes;
    environment.updateCheck = [mode] { Crash(mode); };
    wexo::SyncEngine engine(environment);
    wexo::SyncWorker worker(engine);
    worker.Start();
    // The worker's crash ends the process.
    while (true) ::pause();
}
