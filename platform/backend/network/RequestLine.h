#pragma once

#include <chrono>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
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
// process). Lives on the transport's I/O thread; submit() may be called from any thread, and a
// caller may borrow the idle connection for one exchange on its own thread (exchangeHere).
class RequestLine : public std::enable_shared_from_this<RequestLine> {
    using http_request = boost::beast::http::request<boost::beast::http::string_body>;

public:
    using Done = std::function<void(Answer)>;

    RequestLine(boost::asio::io_context& io, ServerAddress address, double timeoutSeconds);
    void submit(std::string body, Done done);
    // The exchange on the calling thread, on the line's open connection, while the line has
    // nothing else under way (so requests keep their order): no hand-over to the I/O thread and
    // back. Empty when it cannot be done so (no open connection, requests under way, or the
    // connection found closed by the server before the request got through): the caller then
    // submits it. Any thread but the I/O thread.
    std::optional<Answer> exchangeHere(const std::string& body);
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
    // What an exchange that failed at `stage` answers.
    Answer unreachable(boost::beast::error_code ec, const char* stage) const;

    // The request as sent: kept alive by the connection, with the body given.
    http_request makeRequest(std::string body) const;
    // Takes back the connection a caller used; on the caller's thread.
    void giveBack(bool drop, bool used);
    // One submitted exchange is done with; any thread.
    void settleOne();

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
    std::atomic<bool> closed_{false};
    // Between the I/O thread and a caller exchanging on its own thread.
    std::mutex lending_;
    size_t pending_ = 0;      // submitted and not yet answered
    bool connected_ = false;  // a connection is open (and was used)
    bool lent_ = false;       // a caller is exchanging on the connection
    bool broken_ = false;     // a caller left the connection unusable: the I/O thread drops it
    bool reused_ = false;  // the current exchange went on a connection used before
    std::chrono::steady_clock::time_point lastUse_;  // under lending_
};

}  // namespace backend
