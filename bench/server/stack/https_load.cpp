// Kept-alive HTTPS requests from THREADS clients, COUNT each, to one path;
// prints requests per second and the time of one request.
// Usage: stack_https_load PORT PATH THREADS COUNT
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    const int port = std::atoi(argv[1]);
    const std::string path = argv[2];
    const int threads = std::atoi(argv[3]);
    const int count = std::atoi(argv[4]);
    std::atomic<int> failures{0};
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> clients;
    for (int t = 0; t < threads; ++t) {
        clients.emplace_back([&] {
            httplib::SSLClient client("127.0.0.1", port);
            client.enable_server_certificate_verification(false);  // loopback measurement only
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            for (int i = 0; i < count; ++i) {
                auto reply = client.Get(path.c_str());
                if (!reply || reply->status != 200) ++failures;
            }
        });
    }
    for (auto& c : clients) c.join();
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s threads=%d: %.0f requests/s, %.3f ms per request, %d failed\n", path.c_str(),
                threads, threads * count / seconds, seconds * 1000 / count, failures.load());
    return failures.load() == 0 ? 0 : 1;
}
