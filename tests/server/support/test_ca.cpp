#include "servertest/test_ca.h"

#include "servertest/process.h"
#include "testsupport/temp_dir.h"

namespace wexo::test {

namespace {

std::string OpenSslBinary() {
    for (const char* path : {"/usr/bin/openssl", "/bin/openssl", "/usr/local/bin/openssl"}) {
        if (!ReadFile(path).empty()) return path;
    }
    return "/usr/bin/openssl";
}

}  // namespace

bool MakeTestCertificates(const std::string& dir, TestCertificates& out, std::string* why) {
    const std::string openssl = OpenSslBinary();
    out.sCaFile = dir + "/ca.pem";
    out.sCertFile = dir + "/server.pem";
    out.sKeyFile = dir + "/server.key";
    const std::string caKey = dir + "/ca.key";
    const std::string request = dir + "/server.csr";
    const std::string extensions = dir + "/server.ext";
    WriteFile(extensions,
              "subjectAltName=DNS:localhost,IP:127.0.0.1\n"
              "basicConstraints=critical,CA:FALSE\n"
              "keyUsage=critical,digitalSignature\n"
              "extendedKeyUsage=serverAuth\n");
    const std::vector<std::vector<std::string>> steps = {
        {openssl, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
         "-keyout", caKey, "-out", out.sCaFile, "-days", "3", "-subj", "/CN=Wexo test CA"},
        {openssl, "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
         "-keyout", out.sKeyFile, "-out", request, "-subj", "/CN=localhost"},
        {openssl, "x509", "-req", "-in", request, "-CA", out.sCaFile, "-CAkey", caKey,
         "-CAcreateserial", "-out", out.sCertFile, "-days", "3", "-extfile", extensions},
    };
    for (const auto& step : steps) {
        std::string output;
        if (RunProgram(step, &output) != 0) {
            if (why) *why = "openssl " + step[1] + " failed: " + output;
            return false;
        }
    }
    return true;
}

}  // namespace wexo::test
