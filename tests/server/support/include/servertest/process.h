#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace wexo::test {

struct ProcessOptions {
    // Run as this user (needs root); nullopt keeps the current one.
    std::optional<uid_t> uid;
    std::optional<gid_t> gid;
    // Extra NAME=VALUE entries for the environment.
    std::vector<std::string> environment;
    // Fed to standard input, which is then closed; nullopt gives /dev/null.
    std::optional<std::string> input;
    // Standard output and error go here ("" keeps them in memory for Run).
    std::string outputFile;
    // The child is killed when this process dies.
    bool bDieWithParent = true;
};

// A started program. The destructor kills it (SIGKILL) if it still runs.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False (with the reason in *why) when it could not be started.
    bool Start(const std::vector<std::string>& argv, const ProcessOptions& options = {},
               std::string* why = nullptr);

    pid_t Pid() const { return m_pid; }
    bool Running() const { return m_pid > 0; }
    void Signal(int signal) const;
    // Waits for the end; the exit status as from waitpid (-1 when none ran).
    int Wait();
    // Like Wait, but gives up after the deadline (then nullopt).
    std::optional<int> WaitFor(int milliseconds);
    // The captured output when no outputFile was given (read after Wait).
    std::string Output();

private:
    pid_t m_pid = -1;
    int m_outputFd = -1;
    std::string m_captured;
};

// Runs a program to its end; returns its exit code (128 + signal when killed,
// -1 when it could not start). Output and error text go to *output.
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr,
               const ProcessOptions& options = {});

}  // namespace wexo::test
