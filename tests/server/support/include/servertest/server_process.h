#pragma once

#include <optional>
#include <string>
#include <vector>

#include "servertest/process.h"
#include "servertest/test_ca.h"

namespace wexo::test {

// A real wexo-server process on 127.0.0.1 and a port it picked itself, as a
// user runs it: `init`, `adduser`, `serve`. Whole-system tests start one of
// these with a CA made at test time:
//
//   TempDir dir;
//   TestCertificates certs;
//   MakeTestCertificates(dir.Path(), certs, &why);
//   ServerProcess server(dir.File("server"), certs);
//   server.Init(&why);                       // SQLite in the data folder
//   server.AddUser("alice", "alice@example.com", "secret-pw", &why);
//   server.Start(&why);                      // waits until it listens
//   ... https://localhost:<server.Port()>, trusting certs.sCaFile ...
class ServerProcess {
public:
    ServerProcess(std::string dataDir, TestCertificates certificates);
    ~ServerProcess();

    // The wexo-server program this build made, or the one the environment
    // names in WEXO_SERVER_PROGRAM (to run the same tests or benchmarks
    // against another build).
    static std::string Binary();

    // Extra settings for every command, as "--name", "value" pairs (for
    // instance {"--storage", "postgresql", "--postgres", conninfo}).
    std::vector<std::string> vOptions;
    // The program to run; another build's, to compare them.
    std::string sProgram = Binary();

    bool Init(std::string* why);
    bool AddUser(const std::string& name, const std::string& email, const std::string& password,
                 std::string* why);
    // Starts `serve` and waits until it listens (or ends, or 30 s pass).
    bool Start(std::string* why);
    int Port() const { return m_port; }
    pid_t Pid() const { return m_process.Pid(); }

    // SIGTERM, then waits; the exit status as from waitpid.
    int Terminate();
    // SIGTERM, then waits at most this long (nullopt: still running).
    std::optional<int> TerminateWithin(int milliseconds);
    // SIGKILL, then waits.
    void Kill();
    // What the process wrote to stderr so far (every run appends).
    std::string LogText() const;
    std::string LogFile() const { return m_dataDir + ".log"; }
    const std::string& DataDir() const { return m_dataDir; }

    // Runs `wexo-server COMMAND ARGS` with the same folder and options.
    int Run(const std::vector<std::string>& args, std::string* output,
            const std::string& input = std::string());

private:
    std::string m_dataDir;
    TestCertificates m_certificates;
    ChildProcess m_process;
    int m_port = 0;
};

}  // namespace wexo::test
