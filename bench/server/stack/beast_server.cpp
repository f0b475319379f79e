// A minimal HTTPS server on Boost.Beast (a thread per connection, kept
// alive), answering like stack_httplib_server, to compare the two stacks.
// Usage: stack_beast_server CERT KEY PORT
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <cstdlib>
#include <string>
#include <thread>

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

namespace {

// Both bodies are built once at start-up and only read by the connection threads; the body
// assignment below copies one of them into each response.
const std::string kSmall(1000, 'x');
const std::string kBig(8 * 1024 * 1024, 'y');

// Runs one connection to its end on its own thread: a TLS handshake, then read and answer pairs,
// until a read or write fails or the client stops keeping alive. The buffer is declared outside
// the loop, so bytes read past one request stay there for the next.
void Serve(tcp::socket socket, ssl::context& context) {
    beast::error_code ec;
    socket.set_option(tcp::no_delay(true));
    ssl::stream<tcp::socket> stream(std::move(socket), context);
    stream.handshake(ssl::stream_base::server, ec);
    if (ec) return;
    beast::flat_buffer buffer;
    for (;;) {
        http::request<http::string_body> request;
        http::read(stream, buffer, request, ec);
        if (ec) break;
        http::response<http::string_body> response{http::status::ok, request.version()};
        response.set(http::field::content_type, "application/json");
        // Only the exact target /big gets the 8 MiB body; every other target, unknown ones
        // included, gets the 1000-byte body.
        response.body() = request.target() == "/big" ? kBig : kSmall;
        response.keep_alive(request.keep_alive());
        response.prepare_payload();
        http::write(stream, response, ec);
        if (ec || !request.keep_alive()) break;
    }
    stream.shutdown(ec);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    net::io_context io{1};
    ssl::context context{ssl::context::tls_server};
    context.use_certificate_chain_file(argv[1]);
    context.use_private_key_file(argv[2], ssl::context::pem);
    tcp::acceptor acceptor{
        io, {net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(std::atoi(argv[3]))}};
    for (;;) {
        tcp::socket socket{io};
        acceptor.accept(socket);
        // Every detached thread holds the same context from main by reference.
        std::thread(Serve, std::move(socket), std::ref(context)).detach();
    }
}
