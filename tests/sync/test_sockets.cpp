/*
 * Loopback test servers that run on background threads. RefusingPort holds a bound but
 * non-listening socket. SilentServer accepts connections and drops them. ConnectProxy speaks HTTP
 * CONNECT with optional Basic authorization and relays bytes both ways. Each server listens on a
 * port the kernel picks and polls a stop pipe next to its sockets. Its destructor writes one byte
 * to the pipe, joins its threads, and only then closes descriptors. ConnectProxy counts tunnels
 * and refusals and records targets for the test to read back.
 */
#include "test_sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <stdexcept>

#include "base/base64.h"

namespace wexo::test {

namespace {

// Each poll waits at most 10000 ms; a time-out ends the wait the same way a stop does.
constexpr int kWaitMs = 10000;

sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    // Both fields are stored in network byte order. Port 0 lets bind choose a free port.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A socket bound to a free port of 127.0.0.1 (port 0: the system picks).
int BoundSocket(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket");
    sockaddr_in a = Loopback(0);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        throw std::runtime_error("bind");
    }
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

int ListeningSocket(int& port) {
    const int fd = BoundSocket(port);
    if (::listen(fd, 16) != 0) {
        ::close(fd);
        throw std::runtime_error("listen");
    }
    return fd;
}

// The byte written at shutdown is never read, so the read end stays readable and every thread
// polling it sees the stop, however many there are.
void MakeStopPipe(int (&fds)[2]) {
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
}

// Waits until `fd` is readable or the stop pipe fires; false on stop or time-out.
bool WaitReadable(int fd, int stopFd) {
    pollfd p[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    // Returns true only when poll reported something, the stop pipe is quiet, and fd has an event.
    // A hang-up also counts as an event, so the following recv then returns 0 or an error.
    return ::poll(p, 2, kWaitMs) > 0 && p[1].revents == 0 && p[0].revents != 0;
}

// Loops over partial sends. MSG_NOSIGNAL turns a closed peer into a failed send instead of a
// SIGPIPE that would end the test process.
bool SendAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string Lower(std::string s) {
    // The cast to unsigned char keeps bytes above 127 valid input for std::tolower.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// Keeping the bound socket open reserves the port; because it never listens, connects to it are
// refused.
RefusingPort::RefusingPort() : m_fd(BoundSocket(m_port)) {}

RefusingPort::~RefusingPort() {
    ::close(m_fd);
}

SilentServer::SilentServer() {
    m_listen = ListeningSocket(m_port);
    MakeStopPipe(m_stop);
    m_thread = std::thread([this] {
        while (WaitReadable(m_listen, m_stop[0])) {
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) ::close(fd);
        }
    });
}

// The thread is joined before closing, so it never polls a descriptor that is already closed.
SilentServer::~SilentServer() {
    ::write(m_stop[1], "x", 1);
    m_thread.join();
    ::close(m_listen);
    ::close(m_stop[0]);
    ::close(m_stop[1]);
}

ConnectProxy::ConnectProxy(std::optional<std::string> requiredCredentials)
    : m_credentials(std::move(requiredCredentials)) {
    m_listen = ListeningSocket(m_port);
    MakeStopPipe(m_stop);
    m_thread = std::thread([this] { AcceptLoop(); });
}

// Joining the accept thread first means m_workers no longer grows while the workers are joined;
// the stop byte wakes workers stuck in a wait.
ConnectProxy::~ConnectProxy() {
    ::write(m_stop[1], "x", 1);
    m_thread.join();
    for (std::thread& t : m_workers) t.join();
    ::close(m_listen);
    ::close(m_stop[0]);
    ::close(m_stop[1]);
}

// Returns a copy taken under the lock, because worker threads append while the test reads.
std::vector<std::string> ConnectProxy::Targets() const {
    std::lock_guard lock(m_mutex);
    return m_targets;
}

void ConnectProxy::AcceptLoop() {
    while (WaitReadable(m_listen, m_stop[0])) {
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        // Each connection gets its own worker, which stays in m_workers until the destructor joins
        // it.
        if (fd >= 0) m_workers.emplace_back([this, fd] { Serve(fd); });
    }
}

// Loops over request heads on one connection, so a client answered 407 can retry with credentials
// on the same socket.
void ConnectProxy::Serve(int client) {
    std::string buffer;
    for (;;) {
        size_t end;
        // Reads until the blank line ending the head; bytes after it stay in buffer.
        while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
            char chunk[4096];
            if (!WaitReadable(client, m_stop[0])) return (void)::close(client);
            const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
            if (n <= 0) return (void)::close(client);
            buffer.append(chunk, static_cast<size_t>(n));
        }
        const std::string head = buffer.substr(0, end);
        // Drops the head and its 4-byte terminator. Anything left is early tunnel data, forwarded
        // to the target after the 200 answer.
        buffer.erase(0, end + 4);

        std::string target;
        const size_t sp = head.find(' ');
        if (head.compare(0, 8, "CONNECT ") == 0 && sp != std::string::npos)
            target = head.substr(sp + 1, head.find(' ', sp + 1) - sp - 1);
        bool authorized = !m_credentials;
        size_t pos = 0;
        // Scans each header line after the request line. The prefix is lowercased, so the header
        // name and the "basic" scheme match in any case. The value is Base64-decoded and compared
        // with the "user:password" text.
        while ((pos = head.find("\r\n", pos)) != std::string::npos) {
            pos += 2;
            const std::string line = head.substr(pos, head.find("\r\n", pos) - pos);
            const std::string prefix = "proxy-authorization: basic ";
            if (m_credentials && Lower(line.substr(0, prefix.size())) == prefix &&
                Base64Decode(line.substr(prefix.size())) == *m_credentials)
                authorized = true;
        }
        // A refusal keeps the connection open for a retry and is counted.
        if (!authorized) {
            ++m_refusals;
            if (!SendAll(client,
                         "HTTP/1.1 407 Proxy Authentication Required\r\n"
                         "Proxy-Authenticate: Basic realm=\"test\"\r\nContent-Length: 0\r\n\r\n"))
                return (void)::close(client);
            continue;
        }
        const size_t colon = target.rfind(':');
        if (target.compare(0, colon, "127.0.0.1") != 0 || colon == std::string::npos) {
            SendAll(client, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
            return (void)::close(client);
        }
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = Loopback(std::stoi(target.substr(colon + 1)));
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            if (fd >= 0) ::close(fd);
            SendAll(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
            return (void)::close(client);
        }
        {
            std::lock_guard lock(m_mutex);
            m_targets.push_back(target);
        }
        ++m_tunnels;
        // The 200 answer goes first, then any buffered early bytes, then relaying starts.
        if (SendAll(client, "HTTP/1.1 200 Connection established\r\n\r\n") && SendAll(fd, buffer))
            Relay(client, fd);
        ::close(fd);
        return (void)::close(client);
    }
}

// Copies whatever arrives on either socket to the other one. It returns on a time-out, a stop, an
// end of stream or a failed send, and the caller closes both sockets.
void ConnectProxy::Relay(int client, int target) {
    char chunk[16384];
    for (;;) {
        pollfd p[3] = {{client, POLLIN, 0}, {target, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        if (::poll(p, 3, kWaitMs) <= 0 || p[2].revents) return;
        for (int i = 0; i < 2; ++i) {
            if (!p[i].revents) continue;
            const ssize_t n = ::recv(p[i].fd, chunk, sizeof chunk, 0);
            // p[1 - i] is the opposite end of the pair.
            if (n <= 0 || !SendAll(p[1 - i].fd, std::string(chunk, static_cast<size_t>(n)))) return;
        }
    }
}

}  // namespace wexo::test
