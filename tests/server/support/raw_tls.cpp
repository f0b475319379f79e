/*
 * Opens a TCP connection to the loopback server, optionally from a chosen local address, and
 * optionally runs a TLS client handshake that does not verify the certificate. Before the
 * handshake, Send and Read move plain bytes; afterwards they go through the SSL object. After
 * Handshake the socket is non-blocking, and every wait happens in poll with a deadline. A silent
 * server therefore yields an empty answer rather than a hang. ReadAnswer frames one HTTP response
 * and keeps surplus bytes in m_pending for the next call, and ClosedWithin drains that buffer and
 * then the socket.
 */
#include "servertest/raw_tls.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <regex>

namespace wexo::test {

RawTls::~RawTls() {
    if (m_ssl) SSL_free(m_ssl);
    if (m_ctx) SSL_CTX_free(m_ctx);
    if (m_fd >= 0) close(m_fd);
}

bool RawTls::Connect(int port, const std::string& from) {
    // These tests write to connections the server closes on purpose: that
    // must fail a write, not end the test program.
    signal(SIGPIPE, SIG_IGN);
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    if (m_fd < 0) return false;
    int yes = 1;
    // TCP_NODELAY sends each small write at once, so a test can deliver a request in separate
    // pieces.
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    // Binding before connect chooses the source address the server sees for this client.
    if (!from.empty()) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

bool RawTls::Handshake(int maxVersion, const char* ciphers) {
    m_ctx = SSL_CTX_new(TLS_client_method());
    // A cap such as TLS1_2_VERSION also drops the security level to 0, so older protocols and weak
    // suites can still be offered.
    if (maxVersion) {
        SSL_CTX_set_max_proto_version(m_ctx, maxVersion);
        SSL_CTX_set_security_level(m_ctx, 0);
    }
    if (ciphers) SSL_CTX_set_cipher_list(m_ctx, ciphers);
    m_ssl = SSL_new(m_ctx);
    SSL_set_fd(m_ssl, m_fd);
    // No handshake in these tests waits for ever.
    timeval limit{15, 0};
    setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    bool ok = SSL_connect(m_ssl) == 1;
    // Clears the error queue so a failed handshake leaves nothing for later OpenSSL calls to pick
    // up.
    ERR_clear_error();
    // From here on reads and writes wait in poll(), with a time limit, and
    // never inside OpenSSL.
    fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    return ok;
}

bool RawTls::Send(const std::string& bytes) {
    // Before any handshake the socket still blocks. MSG_NOSIGNAL turns a closed peer into a failed
    // send.
    if (!m_ssl) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        int n = SSL_write(m_ssl, bytes.data() + done, static_cast<int>(bytes.size() - done));
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        // A non-blocking SSL_write reports whether it needs the socket writable or readable. poll
        // waits up to 15 s for that, then the same remaining bytes are written again.
        int error = SSL_get_error(m_ssl, n);
        ERR_clear_error();
        if (error != SSL_ERROR_WANT_WRITE && error != SSL_ERROR_WANT_READ) return false;
        pollfd p{m_fd, static_cast<short>(error == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0};
        if (poll(&p, 1, 15000) <= 0) return false;
    }
    return true;
}

// Returns the bytes read, or -2 when nothing came within the time, or -3 when the records held no
// application data, or -1 on error. A close gives 0 on a plain socket and -1 under TLS.
int RawTls::Read(char* buffer, int size, int milliseconds) {
    // Bytes OpenSSL already decrypted do not show on the socket, where poll would wait for
    // nothing, so they are returned first.
    if (m_ssl && SSL_pending(m_ssl) > 0) return SSL_read(m_ssl, buffer, size);
    pollfd p{m_fd, POLLIN, 0};
    int ready = poll(&p, 1, milliseconds);
    if (ready == 0) return -2;  // nothing within the time
    if (ready < 0) return -1;
    if (!m_ssl) return static_cast<int>(recv(m_fd, buffer, static_cast<std::size_t>(size), 0));
    int n = SSL_read(m_ssl, buffer, size);
    if (n <= 0) {
        int error = SSL_get_error(m_ssl, n);
        ERR_clear_error();
        // Bytes that were only TLS housekeeping (a session ticket).
        if (error == SSL_ERROR_WANT_READ) return -3;
        return -1;
    }
    return n;
}

// Once the head's blank line is found, Content-Length (or content-length) sets the body size, and
// 0 is used when the header is absent. For a head of 100 bytes and a length of 12, the answer is
// 100 + 4 + 12 = 116 bytes. Anything beyond that stays buffered.
std::string RawTls::ReadAnswer(int milliseconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::string& in = m_pending;
    while (true) {
        std::size_t end = in.find("\r\n\r\n");
        if (end != std::string::npos) {
            std::string head = in.substr(0, end);
            std::smatch m;
            std::size_t length = 0;
            if (std::regex_search(head, m, std::regex("\r\n[Cc]ontent-[Ll]ength: *([0-9]+)")))
                length = std::stoul(m[1]);
            if (in.size() >= end + 4 + length) {
                std::string answer = in.substr(0, end + 4 + length);
                in.erase(0, end + 4 + length);
                return answer;
            }
        }
        // The time left is recomputed each round, so any number of small reads share one deadline.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) return std::string();
        char buffer[16384];
        int n = Read(buffer, sizeof buffer, static_cast<int>(left));
        if (n == -3) continue;
        // Gives up with an empty string, leaving the partial bytes in m_pending.
        if (n <= 0) return std::string();
        in.append(buffer, static_cast<std::size_t>(n));
    }
}

// Pending bytes count as received first. Read's 0 or -1, a close or an error, counts as closed;
// only the deadline gives false.
bool RawTls::ClosedWithin(int milliseconds, std::string* received) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    if (received) *received += m_pending;
    m_pending.clear();
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) return false;
        char buffer[16384];
        int n = Read(buffer, sizeof buffer, static_cast<int>(left));
        if (n == -2) return false;
        if (n == -3) continue;
        if (n <= 0) return true;
        if (received) received->append(buffer, static_cast<std::size_t>(n));
    }
}

std::string RawTls::Cipher() const {
    return m_ssl ? SSL_get_cipher_name(m_ssl) : "";
}

int AnswerStatus(const std::string& answer) {
    // Needs the "HTTP/1." prefix and 12 characters, then reads the number at offset 9: "HTTP/1.1
    // 413 Payload Too Large" gives 413.
    if (answer.rfind("HTTP/1.", 0) != 0 || answer.size() < 12) return -1;
    return std::atoi(answer.c_str() + 9);
}

}  // namespace wexo::test
