/*
 * Runs a child program through fork and execv, with three pipes standing in for its standard
 * streams, and collects what it prints while feeding it input. The parent serves both output pipes
 * and the input pipe in one poll loop, so a child that fills one pipe while the parent writes the
 * other cannot stall both. Only after both outputs reach end of file and the input is closed does
 * waitpid reap the child and decode its status.
 */
#include "testsupport/process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

// execv hands this environment to the program, so the child's setenv and unsetenv changes below
// reach it.
extern char** environ;

namespace wexo::test {

ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::optional<std::string>>& env, const std::string& input) {
    ProcessResult result;
    int in[2], out[2], err[2];
    // On a failed pipe the result keeps exitCode -1 and empty output.
    if (pipe(in) || pipe(out) || pipe(err)) return result;
    const pid_t pid = fork();
    if (pid == 0) {
        // In the child the pipe ends become descriptors 0, 1 and 2 before all six originals are
        // closed; a write end of in left open here would keep the child's stdin from ever reaching
        // end of file.
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        // These calls change only the child's copy of the environment, so the test process keeps
        // its own.
        for (const auto& [name, value] : env) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // argv[0] is used as a path and is not searched in PATH; if execv returns, the child ends
        // with 127.
        execv(args[0], args.data());
        _exit(127);
    }
    // The parent closes the ends it does not use, so reads on out and err reach end of file once
    // the child has finished.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // With SIGPIPE ignored, a write to a child that quit early returns n < 0 instead of ending the
    // test process.
    signal(SIGPIPE, SIG_IGN);
    size_t written = 0;
    // With no input the child sees end of file at once; fd -1 makes poll skip that slot.
    if (input.empty()) {
        close(in[1]);
        in[1] = -1;
    }
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
    // open counts the output pipes still readable.
    int open = 2;
    while (open > 0 || fds[2].fd >= 0) {
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // POLLHUP alone also leads to a read, which returns 0 and closes that pipe.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
        if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            // A partial write leaves the rest for the next POLLOUT, because written advances
            // across iterations.
            ssize_t n = write(fds[2].fd, input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<size_t>(n);
            // Closing the pipe on error or on a complete write gives the child end of file on
            // stdin.
            if (n < 0 || written == input.size()) {
                close(fds[2].fd);
                fds[2].fd = -1;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A death by signal gives exitCode -1 and the signal number; a normal exit gives signal 0.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

std::string ProgramDir() {
    std::error_code ec;
    // On failure read_symlink gives an empty path, so the result is then empty.
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
}

}  // namespace wexo::test
