#pragma once
// A bare connection to the served backend, for tests that play a misbehaving client: bytes in,
// one HTTP answer (or the server's close) out. Reads give up after 10 s of silence, so a server
// that never answers fails the test instead of hanging it.

#include <sys/socket.h>
#include <sys/time.h>

#include <cstdint>
#include <string>
#include <utility>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "platform/backend/protocol/Message.h"

namespace backendtest {

// A JSON POST as raw bytes; `extra` holds further header lines, each ending in CRLF.
inline std::string post(const std::string& target, const std::string& body, const std::string& extra = "") {
    return "POST " + target + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n" + extra +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class RawConnection {
public:
    // `from` is the loopback address the client binds: all of 127/8 is loopback, so clients
    // bound to different addresses count apart.
    explicit RawConnection(uint16_t port, const char* from = "127.0.0.1") : socket_(io_) {
        namespace ip = boost::asio::ip;
        socket_.open(ip::tcp::v4());
        socket_.bind(ip::tcp::endpoint(ip::make_address(from), 0));
        socket_.connect(ip::tcp::endpoint(ip::make_address("127.0.0.1"), port));
        timeval limit{10, 0};
        ::setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    bool write(const std::string& bytes) {
        boost::system::error_code ec;
        boost::asio::write(socket_, boost::asio::buffer(bytes), ec);
        return !ec;
    }
    // The status and the protocol's answer; status 0 when the server closed or said nothing.
    std::pair<int, backend::Answer> answer(size_t bodyLimit = 1 << 20) {
        namespace http = boost::beast::http;
        http::response_parser<http::string_body> parser;
        parser.body_limit(bodyLimit);
        boost::system::error_code ec;
        http::read(socket_, buffer_, parser, ec);
        if (ec) return {0, backend::Answer()};
        return {parser.get().result_int(),
                backend::Answer::fromJson(backend::Json::parse(parser.get().body(), nullptr, false))};
    }
    // True when the server closed the connection (read end of stream).
    bool closedByServer() {
        char byte;
        boost::system::error_code ec;
        socket_.read_some(boost::asio::buffer(&byte, 1), ec);
        return ec == boost::asio::error::eof || ec == boost::asio::error::connection_reset;
    }
    boost::asio::ip::tcp::socket& socket() { return socket_; }

private:
    boost::asio::io_context io_;
    boost::asio::ip::tcp::socket socket_;
    boost::beast::flat_buffer buffer_;
};

}  // namespace backendtest
