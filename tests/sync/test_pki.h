#pragma once

#include <string>

namespace wexo::test {

// Certificates made at test time: a CA, a server certificate it signed for
// 127.0.0.1 and localhost, one for another host name only, and a second CA
// that signed nothing the servers use.
struct TestPki {
    std::string sCaFile;
    std::string sServerCert;
    std::string sServerKey;
    std::string sForeignCert;
    std::string sForeignKey;
    std::string sOtherCaFile;
};

// Writes the files into `folder`; throws when OpenSSL fails.
TestPki MakeTestPki(const std::string& folder);

}  // namespace wexo::test
