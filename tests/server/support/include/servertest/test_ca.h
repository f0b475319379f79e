#pragma once

#include <string>

namespace wexo::test {

// A CA made for one test, and a server certificate it signed for
// "localhost" and 127.0.0.1, all as PEM files in one folder.
struct TestCertificates {
    std::string sCaFile;
    std::string sCertFile;
    std::string sKeyFile;
};

// Made with the openssl command; false, with its output in *why, on failure.
bool MakeTestCertificates(const std::string& dir, TestCertificates& out, std::string* why);

}  // namespace wexo::test
