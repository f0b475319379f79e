#pragma once

#include <httplib.h>

#include <memory>
#include <string>

namespace wexo::test {

// An HTTPS client for one server that checks the server's certificate
// against the test CA and keeps its connection open between requests.
class TestClient {
public:
    TestClient(int port, const std::string& caFile, const std::string& host = "localhost");

    void SetCredentials(const std::string& login, const std::string& password);
    void ClearCredentials();

    struct Reply {
        int status = -1;  // -1: no answer (the error is in `error`)
        std::string body;
        httplib::Headers headers;
        std::string error;
        std::string Header(const std::string& name) const;
    };

    Reply Get(const std::string& path, const httplib::Headers& headers = {});
    Reply Post(const std::string& path, const std::string& body,
               const std::string& contentType = "application/json",
               const httplib::Headers& headers = {});

    httplib::SSLClient& Raw() { return *m_client; }

private:
    std::unique_ptr<httplib::SSLClient> m_client;
};

}  // namespace wexo::test
