// The same answers from cpp-httplib, set up as wexo-server sets it up.
// Usage: stack_httplib_server CERT KEY PORT
#include <httplib.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    static const std::string kSmall(1000, 'x');
    static const std::string kBig(8 * 1024 * 1024, 'y');
    httplib::SSLServer server(argv[1], argv[2]);
    server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(100000);
    server.set_keep_alive_timeout(5);
    server.Get("/small", [](const httplib::Request&, httplib::Response& r) {
        r.set_content(kSmall, "application/json");
    });
    server.Get("/big", [](const httplib::Request&, httplib::Response& r) {
        r.set_content(kBig, "application/json");
    });
    server.listen("127.0.0.1", std::atoi(argv[3]));
}
