#pragma once

#include <array>
#include <chrono>
#include <memory>
#include <optional>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "platform/backend/server/ServerState.h"

namespace backend {

// One client connection speaking HTTP/1.1: requests one after the other (kept alive), each
// within the size cap and the time limits; an upgrade at the push path becomes a PushSession.
// Reading and writing happen on the I/O threads; each request is answered on a worker.
class HttpSession : public Connection, public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(boost::asio::ip::tcp::socket socket, std::shared_ptr<ConnectionSlot> slot);
    ~HttpSession() override;

    void start();
    void shutdown() override;
    void evict() override;

private:
    using Parser = boost::beast::http::request_parser<boost::beast::http::string_body>;
    // A kept-alive connection waits (idle) for the first byte of its next request.
    void awaitRequest();
    void readHeader();
    void onHeader(boost::beast::error_code ec);
    // The body a part at a time: each part counted as it arrives, each due by the body's pace.
    void readBody();
    void onBody(boost::beast::error_code ec);
    // Past the bodies' budget: 503, and the connection closes.
    void refuseBody();
    void onRequest(boost::beast::error_code ec);
    void answerOnWorker();
    void respondToBroken(boost::beast::error_code ec);
    // `held`: what the answer holds of the service's memory for answers, kept until it is sent.
    void write(boost::beast::http::response<boost::beast::http::string_body> response,
               std::shared_ptr<const void> held = {});
    void close();
    // After a refusal: stops sending, then takes (and drops) what the client still sends for
    // a short while, so it reads the refusal instead of a reset.
    void lingerThenClose();

    boost::beast::tcp_stream stream_;
    boost::beast::tcp_stream::executor_type executor_;  // the connection's strand, kept past a hand-over
    boost::beast::flat_buffer buffer_;
    std::optional<Parser> parser_;
    std::shared_ptr<ConnectionSlot> slot_;
    BodiesBudget::Hold body_;  // what the request being read holds of the bodies in flight
    std::chrono::steady_clock::time_point bodyBegan_;  // when its header was read
    uint64_t listing_ = 0;
    bool reading_ = false;       // waiting for (the rest of) a request
    bool answeredOne_ = false;   // a request was answered: the connection may wait idle
    bool closeAfterWrite_ = false;
    bool handedOver_ = false;    // the stream went to a PushSession
    bool lingering_ = false;
    bool refused_ = false;       // the answer is a refusal of a request not read whole
    std::array<char, 4096> discard_{};
};

}  // namespace backend
