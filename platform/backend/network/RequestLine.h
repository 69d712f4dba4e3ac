#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "platform/backend/network/ServerAddress.h"
#include "platform/backend/protocol/Message.h"

namespace backend {

// The device's requests to a served backend: POSTs on one kept-alive connection, one at a
// time in the order they were made (the service sees a device's calls in order, as in
// process). Lives on the transport's I/O thread; submit() may be called from any thread.
class RequestLine : public std::enable_shared_from_this<RequestLine> {
public:
    using Done = std::function<void(Answer)>;

    RequestLine(boost::asio::io_context& io, ServerAddress address, double timeoutSeconds);
    void submit(std::string body, Done done);
    // Fails what waits and closes the connection; on the I/O thread.
    void close();

    static constexpr size_t kMaxAnswerBytes = 256 * 1024 * 1024;

private:
    struct Exchange {
        std::string body;
        Done done;
        bool retried = false;
    };
    void next();
    void connect();
    void write();
    void onAnswer(boost::beast::error_code ec);
    void fail(boost::beast::error_code ec, const char* stage);
    void finish(Answer answer);
    void dropConnection();

    boost::asio::io_context& io_;
    ServerAddress address_;
    std::chrono::steady_clock::duration timeout_;
    boost::asio::ip::tcp::resolver resolver_;
    std::optional<boost::beast::tcp_stream> stream_;
    boost::beast::flat_buffer buffer_;
    boost::beast::http::request<boost::beast::http::string_body> request_;
    std::optional<boost::beast::http::response_parser<boost::beast::http::string_body>> parser_;
    std::deque<Exchange> queue_;
    bool busy_ = false;
    bool closed_ = false;
    bool reused_ = false;  // the current exchange went on a connection used before
    std::chrono::steady_clock::time_point lastUse_;
};

}  // namespace backend
