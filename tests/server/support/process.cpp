/*
 * Starts programs with fork and execve, wiring standard input to a pipe fed with the given text or
 * to /dev/null. Standard output and error both go to a named file or to an anonymous memory file.
 * A second close-on-exec pipe carries the child's error text back; a successful exec closes it
 * empty, so empty means started. ChildProcess owns the pid and the memory file, while Wait and
 * WaitFor reap the child and Output rereads the memory file. RunProgram chains Start, Wait and
 * Output and turns the wait status into a shell-style exit code.
 */
#include "servertest/process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace wexo::test {

// Killing and reaping here means no child outlives its owner or stays a zombie.
ChildProcess::~ChildProcess() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        Wait();
    }
    if (m_outputFd >= 0) close(m_outputFd);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept {
    *this = std::move(other);
}

// The current child is killed and reaped before taking over the other's. The other is left with
// pid -1 and no descriptor, so its destructor does nothing.
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            Wait();
        }
        if (m_outputFd >= 0) close(m_outputFd);
        m_pid = other.m_pid;
        m_outputFd = other.m_outputFd;
        m_captured = std::move(other.m_captured);
        other.m_pid = -1;
        other.m_outputFd = -1;
    }
    return *this;
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const ProcessOptions& options,
                         std::string* why) {
    if (argv.empty()) return false;
    int outFd = -1;
    // O_APPEND makes each run add to an existing file rather than overwrite it.
    if (options.outputFile.empty()) {
        outFd = memfd_create("wexo-test-output", MFD_CLOEXEC);
    } else {
        outFd = open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
    if (outFd < 0) {
        if (why) *why = std::string("output: ") + std::strerror(errno);
        return false;
    }
    int inPipe[2] = {-1, -1};
    // Every pipe is close-on-exec so no stray end leaks into the program. The child's dup2 copies
    // on 0, 1 and 2 lose that flag and survive exec.
    if (options.input && pipe2(inPipe, O_CLOEXEC) != 0) {
        close(outFd);
        if (why) *why = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        close(outFd);
        if (why) *why = std::string("pipe: ") + std::strerror(errno);
        return false;
    }

    // Each extra NAME=VALUE replaces any inherited entry of that name: PGDATA=/x removes an
    // inherited PGDATA=... before it is added. An entry without '=' uses the whole string as the
    // name.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const std::string& extra : options.environment) {
        std::string name = extra.substr(0, extra.find('='));
        std::erase_if(env, [&](const std::string& e) {
            return e.compare(0, name.size() + 1, name + "=") == 0;
        });
        env.push_back(extra);
    }
    // execve needs null-terminated char* arrays; these point into argv and env, which outlive the
    // fork.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        if (why) *why = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        // Sends the failing step and errno through the error pipe and exits with 127; the parent
        // treats any text there as a failed start.
        auto fail = [&](const char* what) {
            std::string message = std::string(what) + ": " + std::strerror(errno);
            ssize_t ignored = write(errorPipe[1], message.data(), message.size());
            (void)ignored;
            _exit(127);
        };
        if (options.input) {
            if (dup2(inPipe[0], 0) < 0) fail("dup2");
        } else {
            int null = open("/dev/null", O_RDONLY);
            if (null < 0 || dup2(null, 0) < 0) fail("/dev/null");
        }
        if (dup2(outFd, 1) < 0 || dup2(outFd, 2) < 0) fail("dup2");
        // Supplementary groups and the gid are changed first, because once setuid gives up root
        // they could no longer be changed.
        if (options.gid) {
            if (setgroups(0, nullptr) != 0 || setgid(*options.gid) != 0) fail("setgid");
        }
        if (options.uid && setuid(*options.uid) != 0) fail("setuid");
        // After the change of user, which clears it.
        if (options.bDieWithParent) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // If the parent ended before prctl took effect, getppid no longer matches the pid
            // saved before fork, so the child exits with 126 instead of running on.
            if (getppid() != parent) _exit(126);
        }
        execve(args[0], args.data(), envp.data());
        // execve returns only when it failed.
        fail(args[0]);
    }
    // Closing this write end lets the read below see end-of-file as soon as the child execs or
    // exits.
    close(errorPipe[1]);
    if (options.input) {
        close(inPipe[0]);
        // A program may end without reading its input: the write then fails
        // instead of ending this process.
        signal(SIGPIPE, SIG_IGN);
        const std::string& text = *options.input;
        std::size_t done = 0;
        // Loops over partial writes and stops at the first error or zero-length write.
        while (done < text.size()) {
            ssize_t n = write(inPipe[1], text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        close(inPipe[1]);
    }
    std::string failure;
    char buffer[512];
    ssize_t n;
    while ((n = read(errorPipe[0], buffer, sizeof buffer)) > 0)
        failure.append(buffer, static_cast<std::size_t>(n));
    close(errorPipe[0]);
    // Text means the child already exited through fail, so it is reaped at once.
    if (!failure.empty()) {
        waitpid(pid, nullptr, 0);
        close(outFd);
        if (why) *why = failure;
        return false;
    }
    m_pid = pid;
    // Only the memory file is kept; a named file stays on disk for the caller to read.
    if (options.outputFile.empty()) {
        m_outputFd = outFd;
    } else {
        close(outFd);
    }
    return true;
}

void ChildProcess::Signal(int signal) const {
    if (m_pid > 0) kill(m_pid, signal);
}

int ChildProcess::Wait() {
    if (m_pid <= 0) return -1;
    int status = 0;
    // Retries waitpid after EINTR. The pid is cleared whatever waitpid returned, so a second call
    // returns -1.
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    return status;
}

std::optional<int> ChildProcess::WaitFor(int milliseconds) {
    if (m_pid <= 0) return -1;
    // A pidfd becomes readable when the process ends, so poll waits at most the given time, and 0
    // ready means still running. If pidfd_open fails, the blocking Wait is used. With no child
    // this returns -1, not nullopt.
    int fd = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
    if (fd >= 0) {
        pollfd p{fd, POLLIN, 0};
        int ready;
        while ((ready = poll(&p, 1, milliseconds)) < 0 && errno == EINTR) {
        }
        close(fd);
        if (ready == 0) return std::nullopt;
    }
    return Wait();
}

std::string ChildProcess::Output() {
    if (m_outputFd < 0) return m_captured;
    std::string text;
    char buffer[4096];
    ssize_t n;
    off_t offset = 0;
    // pread from offset 0 rereads everything written so far on each call, without moving a file
    // position.
    while ((n = pread(m_outputFd, buffer, sizeof buffer, offset)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
        offset += n;
    }
    return text;
}

int RunProgram(const std::vector<std::string>& argv, std::string* output,
               const ProcessOptions& options) {
    ChildProcess child;
    std::string why;
    if (!child.Start(argv, options, &why)) {
        if (output) *output = why;
        return -1;
    }
    int status = child.Wait();
    if (output) *output = child.Output();
    // Exit code 3 gives 3 and a death by signal 9 gives 137; a failed start gives -1, with Start's
    // reason in *output.
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace wexo::test
