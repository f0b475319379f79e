#include "servertest/test_client.h"

namespace wexo::test {

namespace {

TestClient::Reply ToReply(const httplib::Result& result) {
    TestClient::Reply reply;
    if (!result) {
        reply.error = httplib::to_string(result.error());
        return reply;
    }
    reply.status = result->status;
    reply.body = result->body;
    reply.headers = result->headers;
    return reply;
}

}  // namespace

TestClient::TestClient(int port, const std::string& caFile, const std::string& host)
    : m_client(std::make_unique<httplib::SSLClient>(host, port)) {
    m_client->set_ca_cert_path(caFile.c_str());
    m_client->enable_server_certificate_verification(true);
    m_client->set_keep_alive(true);
    // Without it a request sent in two writes (head, then body) waits for
    // the delayed acknowledgement.
    m_client->set_tcp_nodelay(true);
    // Paths and queries go out exactly as the test wrote them.
    m_client->set_url_encode(false);
    m_client->set_connection_timeout(10, 0);
    m_client->set_read_timeout(60, 0);
    m_client->set_write_timeout(60, 0);
}

void TestClient::SetCredentials(const std::string& login, const std::string& password) {
    m_client->set_basic_auth(login.c_str(), password.c_str());
}

void TestClient::ClearCredentials() {
    m_client->set_basic_auth("", "");
}

std::string TestClient::Reply::Header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

TestClient::Reply TestClient::Get(const std::string& path, const httplib::Headers& headers) {
    return ToReply(m_client->Get(path.c_str(), headers));
}

TestClient::Reply TestClient::Post(const std::string& path, const std::string& body,
                                   const std::string& contentType,
                                   const httplib::Headers& headers) {
    return ToReply(m_client->Post(path.c_str(), headers, body, contentType.c_str()));
}

}  // namespace wexo::test
