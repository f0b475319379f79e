#pragma once

#include <csignal>

namespace wexo {

// The crash dump. When the program dies of SIGSEGV, SIGBUS, SIGILL, SIGFPE
// or SIGABRT, the handler writes one line to standard error and the dump
// "user.dmp" into the current folder (the signal, the fault address, the
// registers, the backtrace of the faulting thread and the memory map),
// overwriting the previous one and skipping it where the folder cannot be
// written, and then lets the signal take its default course (a core dump
// where the system keeps them). It runs on an alternate signal stack, so
// a stack overflow leaves a dump too, and uses only async-signal-safe calls.

// Installs the handler for the process and prepares the calling thread.
// The program calls it first thing, before it starts any thread.
void InstallCrashHandler();

// Gives the calling thread its own alternate signal stack (released when the
// thread ends). Every thread the program starts calls it first.
void PrepareThreadForCrashes();

// The handler itself, and the dump it writes to `fd`.
void CrashFilter(int signal, siginfo_t* info, void* context);
void WriteCrashDump(int fd, int signal, const siginfo_t* info, const void* context);

}  // namespace wexo
