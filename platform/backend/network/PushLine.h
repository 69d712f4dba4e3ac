#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "platform/backend/network/ServerAddress.h"
#include "platform/backend/protocol/Transport.h"

namespace backend {

// The device's WebSocket to a served backend: it names the device with its identity
// request, then hands every push to the receivers of its key, in order. It answers the
// server's pings, and pings a line silent for half of `silenceSeconds` itself, giving it up at
// the end of it (a line gone dark). A dropped line is made again with back-off (0.1 s doubling
// to 5 s); observers hear each drop and return.
// Lives on the transport's I/O thread; the registration calls may come from any thread.
class PushLine : public std::enable_shared_from_this<PushLine> {
public:
    PushLine(boost::asio::io_context& io, ServerAddress address, double timeoutSeconds,
             double silenceSeconds = kDefaultSilenceSeconds);

    void setIdentity(std::string hello);  // starts the line (again)
    void setReceiver(const std::string& key, const void* owner, Transport::PushReceiver receiver);
    void setObserver(const void* owner, Transport::LinkObserver observer);
    bool up() const;
    void close();  // on the I/O thread

    static constexpr double kFirstRetrySeconds = 0.1;
    static constexpr double kLastRetrySeconds = 5;
    static constexpr double kDefaultSilenceSeconds = 20;

private:
    using Socket = boost::beast::websocket::stream<boost::beast::tcp_stream>;
    void connect();
    void onReady(boost::beast::error_code ec);
    void readOn();
    void take(const std::string& text);
    void lost(const std::string& why);
    void setUp(bool up);

    boost::asio::io_context& io_;
    ServerAddress address_;
    std::chrono::steady_clock::duration timeout_;
    std::chrono::steady_clock::duration silence_;
    boost::asio::ip::tcp::resolver resolver_;
    boost::asio::steady_timer retry_;
    std::shared_ptr<Socket> ws_;  // one per attempt; handlers of an old one see it replaced
    boost::beast::flat_buffer buffer_;
    std::string hello_;
    double backoff_ = kFirstRetrySeconds;
    bool closed_ = false;
    std::string lastComplaint_;

    mutable std::mutex mutex_;
    bool up_ = false;
    std::map<std::string, std::map<const void*, Transport::PushReceiver>> receivers_;
    std::map<const void*, Transport::LinkObserver> observers_;
};

}  // namespace backend
