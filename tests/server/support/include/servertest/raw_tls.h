#pragma once

#include <openssl/ssl.h>

#include <string>

namespace wexo::test {

// A TLS connection driven byte by byte, for tests of what the server does
// with clients that send too slowly, too much or something else than they
// announce. Certificates are not checked: these tests are about framing.
class RawTls {
public:
    RawTls() = default;
    ~RawTls();
    RawTls(const RawTls&) = delete;
    RawTls& operator=(const RawTls&) = delete;

    // TCP to 127.0.0.1:port, from `from` (another loopback address such as
    // "127.0.0.2", which Linux routes to the same machine) when given.
    bool Connect(int port, const std::string& from = std::string());
    // The TLS handshake; on a connected socket.
    bool Handshake(int maxVersion = 0, const char* ciphers = nullptr);
    bool Open(int port, const std::string& from = std::string()) {
        return Connect(port, from) && Handshake();
    }

    int Fd() const { return m_fd; }
    // Plain bytes before any handshake, or TLS data after it.
    bool Send(const std::string& bytes);

    // One answer: its head and as much body as Content-Length announces.
    // Empty when none came within the time (or the connection closed
    // first).
    std::string ReadAnswer(int milliseconds);
    // Reads and drops what comes until the server closes; false when it is
    // still open after the time.
    bool ClosedWithin(int milliseconds, std::string* received = nullptr);

    // The negotiated cipher suite's name, after a handshake.
    std::string Cipher() const;

private:
    int Read(char* buffer, int size, int milliseconds);

    int m_fd = -1;
    SSL_CTX* m_ctx = nullptr;
    SSL* m_ssl = nullptr;
    std::string m_pending;
};

// "HTTP/1.1 413 ..." -> 413; -1 when there is no status line.
int AnswerStatus(const std::string& answer);

}  // namespace wexo::test
