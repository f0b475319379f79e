#pragma once

#include <mutex>
#include <string>

namespace wexo {

// A shared library opened on first use rather than at program start, for
// the parts that only some commands need (the network, the secret service):
// a program that never uses them does not pay for loading them and their
// own dependencies. The library stays loaded until the process ends.
class SharedLibrary {
public:
    // `file` is a soname ("libcurl.so.4") or a path.
    explicit SharedLibrary(std::string file) : m_sFile(std::move(file)) {}
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The address of a symbol, or null when the library cannot be opened
    // or lacks the symbol. Opens the library on the first call.
    void* Symbol(const char* name);
    // Why the library could not be opened; empty when it is open.
    std::string Error();

private:
    void Open();

    std::string m_sFile;
    std::once_flag m_opened;
    void* m_handle = nullptr;
    std::string m_sError;
};

}  // namespace wexo

// Definitions of a library's functions, with the real ones' signatures, for
// a library opened on first use: each finds the real function once and
// calls it, or returns `failure` when the library or the symbol is missing.
// The file that uses them defines `Resolve<F>(name)` for its library. The
// names stand in parentheses, so that a function-like macro of the same
// name (GLib has some) is not expanded.
#define WEXO_FORWARD(Ret, name, failure, Params, Args)            \
    Ret(name) Params {                                            \
        static const auto real = Resolve<decltype(&name)>(#name); \
        if (!real) return failure;                                \
        return real Args;                                         \
    }
#define WEXO_FORWARD_VOID(name, Params, Args)                     \
    void(name) Params {                                           \
        static const auto real = Resolve<decltype(&name)>(#name); \
        if (real) real Args;                                      \
    }
