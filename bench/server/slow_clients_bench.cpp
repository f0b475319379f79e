// A device syncing while other connections send their requests a byte at a
// time: how long its requests take, with 0, 64 and 200 such connections.
// Runs this build's wexo-server, or the program named as the argument (to
// compare builds). Prints one line per count of slow connections.
//
//   server_slow_clients [WEXO_SERVER_PROGRAM]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "servertest/raw_tls.h"
#include "servertest/server_process.h"
#include "servertest/test_ca.h"
#include "servertest/test_client.h"
#include "testsupport/temp_dir.h"

namespace {

using namespace wexo;
using Clock = std::chrono::steady_clock;

constexpr int kRequests = 10;
constexpr int kAnswerSeconds = 3;

struct Outcome {
    int opened = 0;  // slow connections that got through their TLS handshake
    int answered = 0;
    double medianMs = 0;
    double slowestMs = 0;
};

Outcome Measure(const test::ServerProcess& server, const test::TestCertificates& certificates,
                int slowConnections) {
    const std::string head =
        "GET /v1/settings HTTP/1.1\r\nHost: localhost\r\nX-Slow: " + std::string(16000, 'x');
    // Spread over loopback addresses, as clients from many places would be;
    // each starts its request at once, so that none is merely idle.
    constexpr std::size_t kFirst = 16;
    std::vector<std::unique_ptr<test::RawTls>> slow;
    for (int i = 0; i < slowConnections; ++i) {
        auto connection = std::make_unique<test::RawTls>();
        if (connection->Open(server.Port(), "127.0.0." + std::to_string(10 + i % 8)) &&
            connection->Send(head.substr(0, kFirst)))
            slow.push_back(std::move(connection));
    }
    Outcome outcome;
    outcome.opened = static_cast<int>(slow.size());
    std::atomic<bool> stop{false};
    std::thread dribble([&] {
        for (std::size_t at = kFirst; !stop && at < head.size(); ++at) {
            for (auto& connection : slow) connection->Send(head.substr(at, 1));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });

    test::TestClient client(server.Port(), certificates.sCaFile);
    client.SetCredentials("alice", "alice-password");
    client.Raw().set_read_timeout(kAnswerSeconds, 0);
    client.Raw().set_connection_timeout(kAnswerSeconds, 0);
    std::vector<double> times;
    for (int i = 0; i < kRequests; ++i) {
        const auto start = Clock::now();
        const int status = client.Get("/v1/settings").status;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        times.push_back(status == 200 ? ms : kAnswerSeconds * 1000.0);
        if (status == 200) ++outcome.answered;
    }
    stop = true;
    dribble.join();
    std::sort(times.begin(), times.end());
    outcome.medianMs = times[times.size() / 2];
    outcome.slowestMs = times.back();
    return outcome;
}

}  // namespace

int main(int argc, char** argv) {
    test::TempDir dir;
    test::TestCertificates certificates;
    std::string why;
    if (!test::MakeTestCertificates(dir.Path(), certificates, &why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    std::printf(
        "slow connections (opened) | requests answered of %d | median | slowest (%d s: no "
        "answer)\n",
        kRequests, kAnswerSeconds);
    for (int slow : {0, 64, 200}) {
        test::ServerProcess server(dir.File("server" + std::to_string(slow)), certificates);
        if (argc > 1) server.sProgram = argv[1];
        if (!server.Init(&why) ||
            !server.AddUser("alice", "alice@example.com", "alice-password", &why) ||
            !server.Start(&why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 1;
        }
        const Outcome o = Measure(server, certificates, slow);
        std::printf("%19d (%3d) | %25d | %6.1f ms | %7.1f ms\n", slow, o.opened, o.answered,
                    o.medianMs, o.slowestMs);
        std::fflush(stdout);
        server.Kill();
    }
    return 0;
}
