// Posts over kept-alive HTTPS connections to a peer on loopback: what the
// trust set-up costs per request, and posts from several threads at once.
//
// BM_CurlTrust/0 gives libcurl, for every request, the system's bundle and
// the extra CA file read and joined into one text (how the client trusted a
// self-hosted service before); BM_CurlTrust/1 names the extra file as the CA
// file and the system's hashed folder as the CA path (how it does now).
// Both are plain libcurl, to measure nothing but that.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "sync/http_client.h"
#include "test_https_server.h"
#include "test_pki.h"
#include "testsupport/temp_dir.h"

namespace {

using namespace wexo;

struct Peer {
    test::TempDir certs;
    test::TestPki pki = test::MakeTestPki(certs.Path());
    test::TestHttpsServer server{pki.sServerCert, pki.sServerKey};
};

Peer& ThePeer() {
    static Peer peer;
    return peer;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t Drop(char*, size_t size, size_t count, void*) {
    return size * count;
}

void BM_CurlTrust(benchmark::State& state) {
    Peer& peer = ThePeer();
    const bool byPath = state.range(0) == 1;
    CURL* curl = curl_easy_init();
    char* bundle = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CAINFO, &bundle);
    char* folder = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CAPATH, &folder);
    const std::string bundleFile = bundle ? bundle : "";
    const std::string caFolder = folder ? folder : "";
    const std::string url = peer.server.Url("/status/200");
    const std::string body = "{}";
    for (auto _ : state) {
        curl_easy_reset(curl);
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Drop);
        if (byPath) {
            curl_easy_setopt(curl, CURLOPT_CAINFO, peer.pki.sCaFile.c_str());
            curl_easy_setopt(curl, CURLOPT_CAPATH, caFolder.c_str());
        } else {
            std::string pem = ReadFile(bundleFile) + "\n" + ReadFile(peer.pki.sCaFile);
            curl_blob blob{pem.data(), pem.size(), CURL_BLOB_COPY};
            curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
        }
        if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("request failed");
    }
    curl_easy_cleanup(curl);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurlTrust)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

HttpContext Context(const Peer& peer) {
    HttpContext context;
    context.account = [] { return std::string("ann"); };
    context.password = [] { return std::string("secret"); };
    context.sExtraCaFile = peer.pki.sCaFile;
    return context;
}

// Posts by the client, from 1 or more threads, each on its own connection.
void BM_ClientPosts(benchmark::State& state) {
    Peer& peer = ThePeer();
    HttpClient client(Context(peer));
    const std::string url = peer.server.Url("/status/200");
    const int threads = static_cast<int>(state.range(0));
    constexpr int kPosts = 300;
    for (auto _ : state) {
        std::atomic<int> next{0};
        std::atomic<int> failed{0};
        auto post = [&] {
            while (next++ < kPosts)
                if (client.HttpPost(url, "{}") != 200) ++failed;
        };
        std::vector<std::thread> helpers;
        for (int i = 1; i < threads; ++i)
            helpers.emplace_back([&] {
                post();
                CloseHttpConnections();
            });
        post();
        for (std::thread& t : helpers) t.join();
        if (failed) state.SkipWithError("posts failed");
    }
    CloseHttpConnections();
    state.SetItemsProcessed(state.iterations() * kPosts);
}
BENCHMARK(BM_ClientPosts)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
