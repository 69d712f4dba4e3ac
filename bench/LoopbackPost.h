#pragma once

// A device's request to a served backend on loopback over its own connection, as the served
// benches send it.
#include <algorithm>
#include <string>
#include <vector>

#include <boost/asio/buffers_iterator.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include "platform/backend/protocol/Message.h"
#include "platform/foundation/Settings.h"

namespace benchserver {

// An API request of `kind` signed in with `token`, with the app's id and key from the settings.
inline backend::Json apiRequest(const std::string& kind, const std::string& token) {
    auto settings = fnd::Settings::shared();
    return backend::Json{{"kind", kind},
                         {"appId", settings->get("backend_app_id")},
                         {"clientKey", settings->get("backend_client_key")},
                         {"sessionToken", token}};
}

// The HTTP head of a POST of `bodySize` bytes to the API.
inline std::string postHead(size_t bodySize) {
    return "POST /api HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(bodySize) + "\r\n\r\n";
}

// Posts `request` and reads its answer's body, letting it go as it comes. Answers whether it
// was answered with code 0 (else refused), and sets `answerBytes` to the body's length.
inline bool postAndDrain(uint16_t port, const backend::Json& request, size_t& answerBytes) {
    namespace asio = boost::asio;
    const std::string body = request.dump();
    const std::string bytes = postHead(body.size()) + body;
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    boost::system::error_code ec;
    socket.connect({asio::ip::make_address("127.0.0.1"), port}, ec);
    if (ec) return false;
    asio::write(socket, asio::buffer(bytes), ec);
    asio::streambuf buffer;
    asio::read_until(socket, buffer, "\r\n\r\n", ec);
    if (ec) return false;
    std::string head(asio::buffers_begin(buffer.data()), asio::buffers_end(buffer.data()));
    const size_t headEnd = head.find("\r\n\r\n") + 4;
    size_t length = 0;
    if (auto at = head.find("Content-Length: "); at != std::string::npos) length = std::stoull(head.substr(at + 16));
    size_t have = buffer.size() - headEnd;
    std::string start = head.substr(headEnd, 64);
    std::vector<char> chunk(1 << 20);
    while (have < length) {
        size_t n = socket.read_some(asio::buffer(chunk), ec);
        if (ec) return false;
        if (start.size() < 64) start.append(chunk.data(), std::min(n, 64 - start.size()));
        have += n;
    }
    answerBytes = length;
    return start.starts_with("{\"code\":0,");
}

}  // namespace benchserver
