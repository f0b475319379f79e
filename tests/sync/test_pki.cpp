#include "test_pki.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace wexo::test {

namespace {

struct KeyDeleter {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertDeleter {
    void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Cert = std::unique_ptr<X509, CertDeleter>;

// Turns a failed OpenSSL step into an exception naming that step, so setup stops at the first
// failure instead of writing partial files.
void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("OpenSSL: ") + what);
}

Key NewKey() {
    // EVP_EC_gen returns null when it fails, which Check reports as "key".
    Key key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "key");
    return key;
}

// The context names both issuer and subject certificate. This lets "hash" compute the subject key
// identifier from the certificate's public key, and lets "keyid" copy the issuer's subject key
// identifier.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    Check(ext != nullptr, "extension");
    // X509_add_ext stores its own copy, so the local extension is freed right after.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

Cert NewCert(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey,
             const char* subjectAltName) {
    // The counter is shared by every call in the process, so serials keep rising across
    // MakeTestPki calls. The CA, server, foreign and other CA of the first call get 1, 2, 3 and 4.
    static long serial = 1;
    Cert cert(X509_new());
    Check(cert != nullptr, "certificate");
    X509* c = cert.get();
    // The version field is zero-based, so 2 means X.509 v3, which extensions require.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial++);
    // The certificate is valid from one hour ago to one day ahead, so a small clock difference
    // does not make it not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 86400);
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // Without an issuer the certificate is self-signed: its issuer name is its own subject name.
    X509_set_issuer_name(c, issuer ? X509_get_subject_name(issuer) : name);
    X509_set_pubkey(c, key);
    X509* signer = issuer ? issuer : c;
    // The subject key identifier is added first in both branches, so a leaf's "keyid" lookup can
    // find the CA's identifier.
    AddExtension(c, signer, NID_subject_key_identifier, "hash");
    if (!issuer) {
        AddExtension(c, signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(c, signer, NID_authority_key_identifier, "keyid");
        AddExtension(c, signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(c, signer, NID_key_usage, "critical,digitalSignature");
        AddExtension(c, signer, NID_ext_key_usage, "serverAuth");
        AddExtension(c, signer, NID_subject_alt_name, subjectAltName);
    }
    // The certificate is signed with SHA-256 using the issuer's key, or with its own key when
    // self-signed.
    Check(X509_sign(c, issuerKey ? issuerKey : key, EVP_sha256()) > 0, "sign");
    return cert;
}

// Writes the certificate when one is given, otherwise the private key without encryption. The file
// is closed before the result is checked, so a failed write does not leave it open.
void WritePem(const std::string& path, X509* cert, EVP_PKEY* key) {
    FILE* f = std::fopen(path.c_str(), "w");
    Check(f != nullptr, "open");
    const bool ok = cert ? PEM_write_X509(f, cert) == 1
                         : PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(f);
    Check(ok, "write");
}

}  // namespace

TestPki MakeTestPki(const std::string& folder) {
    TestPki pki;
    pki.sCaFile = folder + "/ca.pem";
    pki.sServerCert = folder + "/server.pem";
    pki.sServerKey = folder + "/server.key";
    pki.sForeignCert = folder + "/foreign.pem";
    pki.sForeignKey = folder + "/foreign.key";
    pki.sOtherCaFile = folder + "/other-ca.pem";

    const Key caKey = NewKey();
    const Cert ca = NewCert(caKey.get(), "Wexo Test CA", nullptr, nullptr, nullptr);
    WritePem(pki.sCaFile, ca.get(), nullptr);

    const Key serverKey = NewKey();
    const Cert server =
        NewCert(serverKey.get(), "127.0.0.1", ca.get(), caKey.get(), "IP:127.0.0.1,DNS:localhost");
    WritePem(pki.sServerCert, server.get(), nullptr);
    WritePem(pki.sServerKey, nullptr, serverKey.get());

    const Key foreignKey = NewKey();
    const Cert foreign =
        NewCert(foreignKey.get(), "other.example", ca.get(), caKey.get(), "DNS:other.example");
    WritePem(pki.sForeignCert, foreign.get(), nullptr);
    WritePem(pki.sForeignKey, nullptr, foreignKey.get());

    const Key otherKey = NewKey();
    // The second CA has the same subject name as the first but its own key, so only the signature
    // tells the two apart.
    const Cert other = NewCert(otherKey.get(), "Wexo Test CA", nullptr, nullptr, nullptr);
    WritePem(pki.sOtherCaFile, other.get(), nullptr);
    return pki;
}

}  // namespace wexo::test
