// Broken and hostile connections: the server drops them and keeps serving.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>

#include "api_fixture.h"
#include "servertest/raw_tls.h"

namespace wexo::server {
namespace {

// A plain TCP connection to the server.
class RawConnection {
public:
    explicit RawConnection(int port) {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        // No read in these tests waits for ever.
        timeval limit{15, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { close(m_fd); }

    bool Connected() const { return m_connected; }
    int Fd() const { return m_fd; }

    void Send(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }

    // Reads until the server closes; false when it is still open after the
    // deadline.
    bool ReadUntilClosed(int milliseconds, std::string* received = nullptr) {
        char buffer[4096];
        while (true) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, milliseconds) <= 0) return false;
            ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0) return true;
            if (received) received->append(buffer, static_cast<std::size_t>(n));
        }
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

// The first bytes a real TLS client sends: its ClientHello.
std::string ClientHello() {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL* ssl = SSL_new(ctx);
    BIO* in = BIO_new(BIO_s_mem());
    BIO* out = BIO_new(BIO_s_mem());
    SSL_set_bio(ssl, in, out);
    SSL_set_connect_state(ssl);
    SSL_do_handshake(ssl);
    char* data = nullptr;
    long size = BIO_get_mem_data(out, &data);
    std::string hello(data, static_cast<std::size_t>(size));
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    return hello;
}

using TlsTest = ApiTest;

TEST_P(TlsTest, connectionsThatDoNotSpeakTlsAreDroppedAndServingGoesOn) {
    const std::vector<std::string> openings = {
        "GET /v1/settings HTTP/1.1\r\nHost: localhost\r\n\r\n",
        std::string(2000, '\x16'),
        std::string("\x16\x03\x01\xff\xff", 5) + std::string(300, 'x'),
        ClientHello().substr(0, 40),
        "",
    };
    for (const std::string& opening : openings) {
        SCOPED_TRACE(opening.substr(0, 30));
        RawConnection raw(m_server.Port());
        ASSERT_TRUE(raw.Connected());
        raw.Send(opening);
        if (opening.empty() || opening.size() == 40) shutdown(raw.Fd(), SHUT_WR);
        std::string received;
        EXPECT_TRUE(raw.ReadUntilClosed(10000, &received));
        EXPECT_EQ(received.find("HTTP/1.1"), std::string::npos) << "answered without TLS";
        EXPECT_EQ(Alice()->Get("/v1/settings").status, 200);
    }
}

TEST_P(TlsTest, oldProtocolVersionsAreRefused) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_security_level(ctx, 0);
    SSL_CTX_set_min_proto_version(ctx, TLS1_VERSION);
    SSL_CTX_set_max_proto_version(ctx, TLS1_1_VERSION);
    RawConnection raw(m_server.Port());
    ASSERT_TRUE(raw.Connected());
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, raw.Fd());
    EXPECT_NE(SSL_connect(ssl), 1);
    ERR_clear_error();
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    EXPECT_EQ(Alice()->Get("/v1/settings").status, 200);
}

struct Suite {
    const char* ciphers;
    bool offered;
};

TEST_P(TlsTest, tls12OffersOnlyForwardSecrecyWithAuthenticatedEncryption) {
    const Suite suites[] = {
        {"ECDHE-ECDSA-AES128-GCM-SHA256", true}, {"ECDHE-ECDSA-AES256-GCM-SHA384", true},
        {"ECDHE-ECDSA-CHACHA20-POLY1305", true}, {"ECDHE-ECDSA-AES128-SHA", false},
        {"ECDHE-ECDSA-AES256-SHA", false},       {"ECDHE-ECDSA-AES128-SHA256", false},
        {"ECDHE-ECDSA-AES256-SHA384", false},    {"AES128-SHA:AES256-SHA:AES128-GCM-SHA256", false},
        {"DHE-RSA-AES128-GCM-SHA256", false},
    };
    for (const Suite& suite : suites) {
        SCOPED_TRACE(suite.ciphers);
        test::RawTls connection;
        ASSERT_TRUE(connection.Connect(m_server.Port()));
        EXPECT_EQ(connection.Handshake(TLS1_2_VERSION, suite.ciphers), suite.offered);
    }
    test::RawTls modern;
    ASSERT_TRUE(modern.Open(m_server.Port()));
    EXPECT_EQ(modern.Cipher().rfind("TLS_", 0), 0u) << modern.Cipher();
}

TEST_P(TlsTest, aBodySentInChunksWhereNoneIsTakenIsRefusedUnread) {
    // Over TLS, as a client would send it.
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    RawConnection raw(m_server.Port());
    ASSERT_TRUE(raw.Connected());
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, raw.Fd());
    ASSERT_EQ(SSL_connect(ssl), 1);
    std::string request =
        "GET /v1/sync_many HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n"
        "Authorization: Basic YWxpY2U6YWxpY2UtcGFzc3dvcmQ=\r\n\r\n"
        "100000\r\n" +
        std::string(4096, 'x');
    SSL_write(ssl, request.data(), static_cast<int>(request.size()));
    // The whole answer: its head and as much body as it announces.
    std::string answer;
    char buffer[4096];
    int n;
    auto complete = [&answer] {
        std::size_t end = answer.find("\r\n\r\n");
        if (end == std::string::npos) return false;
        std::smatch m;
        std::string head = answer.substr(0, end);
        if (!std::regex_search(head, m, std::regex("Content-Length: ([0-9]+)"))) return true;
        return answer.size() >= end + 4 + std::stoul(m[1]);
    };
    while (!complete() && (n = SSL_read(ssl, buffer, sizeof buffer)) > 0)
        answer.append(buffer, static_cast<std::size_t>(n));
    ERR_clear_error();
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer;
    EXPECT_NE(answer.find("Connection: close"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Backends, TlsTest, ::testing::ValuesIn(test::StorageBackends()),
                         BackendName);

}  // namespace
}  // namespace wexo::server
