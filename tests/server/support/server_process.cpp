#include "servertest/server_process.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "testsupport/temp_dir.h"

#ifndef WEXO_SERVER_BINARY
#error "WEXO_SERVER_BINARY names the wexo-server program"
#endif

namespace wexo::test {

ServerProcess::ServerProcess(std::string dataDir, TestCertificates certificates)
    : m_dataDir(std::move(dataDir)), m_certificates(std::move(certificates)) {}

ServerProcess::~ServerProcess() {
    if (m_process.Running()) Kill();
}

std::string ServerProcess::Binary() {
    if (const char* other = std::getenv("WEXO_SERVER_PROGRAM"); other && *other) return other;
    return WEXO_SERVER_BINARY;
}

int ServerProcess::Run(const std::vector<std::string>& args, std::string* output,
                       const std::string& input) {
    // The test's own arguments come last, so that they win.
    std::vector<std::string> argv = {sProgram};
    argv.insert(argv.end(), {"--data-dir", m_dataDir, "--cert", m_certificates.sCertFile, "--key",
                             m_certificates.sKeyFile, "--listen", "127.0.0.1:0",
                             // Cheap hashes keep the tests fast; production keeps the defaults.
                             "--password-hash-ops", "1", "--password-hash-memory-kib", "8",
                             // A stop waits this long for idle kept-alive connections.
                             "--keep-alive-seconds", "1"});
    argv.insert(argv.end(), vOptions.begin(), vOptions.end());
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions options;
    options.input = input;
    return RunProgram(argv, output, options);
}

bool ServerProcess::Init(std::string* why) {
    std::string output;
    if (Run({"init"}, &output) != 0) {
        if (why) *why = "wexo-server init failed: " + output;
        return false;
    }
    return true;
}

bool ServerProcess::AddUser(const std::string& name, const std::string& email,
                            const std::string& password, std::string* why) {
    std::string output;
    if (Run({"adduser", name, email}, &output, password + "\n") != 0) {
        if (why) *why = "wexo-server adduser failed: " + output;
        return false;
    }
    return true;
}

bool ServerProcess::Start(std::string* why) {
    const std::string portFile = m_dataDir + "/port";
    std::error_code ec;
    std::filesystem::remove(portFile, ec);
    std::vector<std::string> argv = {sProgram,
                                     "serve",
                                     "--data-dir",
                                     m_dataDir,
                                     "--cert",
                                     m_certificates.sCertFile,
                                     "--key",
                                     m_certificates.sKeyFile,
                                     "--listen",
                                     "127.0.0.1:0",
                                     "--port-file",
                                     portFile,
                                     "--password-hash-ops",
                                     "1",
                                     "--password-hash-memory-kib",
                                     "8",
                                     "--keep-alive-seconds",
                                     "1"};
    argv.insert(argv.end(), vOptions.begin(), vOptions.end());
    ProcessOptions options;
    options.outputFile = LogFile();
    std::string failure;
    if (!m_process.Start(argv, options, &failure)) {
        if (why) *why = "wexo-server did not start: " + failure;
        return false;
    }
    // The port file appears once the socket listens; the server writes it
    // whole (write, then rename).
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (true) {
        std::string text = ReadFile(portFile);
        if (!text.empty()) {
            m_port = std::atoi(text.c_str());
            return m_port > 0;
        }
        if (m_process.WaitFor(10)) {
            if (why) *why = "wexo-server ended at start: " + LogText();
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            if (why) *why = "wexo-server did not listen within 30 s: " + LogText();
            return false;
        }
    }
}

int ServerProcess::Terminate() {
    m_process.Signal(SIGTERM);
    return m_process.Wait();
}

std::optional<int> ServerProcess::TerminateWithin(int milliseconds) {
    m_process.Signal(SIGTERM);
    return m_process.WaitFor(milliseconds);
}

void ServerProcess::Kill() {
    m_process.Signal(SIGKILL);
    m_process.Wait();
}

std::string ServerProcess::LogText() const {
    return ReadFile(LogFile());
}

}  // namespace wexo::test
