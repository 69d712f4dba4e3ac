/*
 * Keeps a WebSocket open as a chain of asynchronous steps: connect() looks up the host, connects,
 * shakes hands and sends the hello, onReady() judges the first frame, and readOn() then loops,
 * passing frames to take(). A failure at one of these steps goes to lost(), which arms a timer
 * that leads back to connect(). ws_ marks the current attempt, so a handler holding another socket
 * returns without effect. mutex_ covers up_ and the two registration maps; the other changing
 * state belongs to the I/O thread. Nothing connects until setIdentity() has given a non-empty
 * hello.
 */
#include "platform/backend/network/PushLine.h"

#include <vector>

#include <boost/asio/post.hpp>

#include "platform/backend/protocol/JsonParser.h"
#include "platform/foundation/Log.h"

namespace backend {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using namespace std::chrono;

namespace {
constexpr size_t kMaxFrameBytes = 16 * 1024 * 1024;
}  // namespace

PushLine::PushLine(asio::io_context& io, ServerAddress address, double timeoutSeconds, double silenceSeconds)
    : io_(io),
      address_(std::move(address)),
      timeout_(duration_cast<steady_clock::duration>(duration<double>(timeoutSeconds))),
      silence_(duration_cast<steady_clock::duration>(duration<double>(silenceSeconds))),
      resolver_(io),
      retry_(io) {}

void PushLine::setIdentity(std::string hello) {
    asio::post(io_, [self = shared_from_this(), hello = std::move(hello)]() mutable {
        // An unchanged identity returns here, so repeating it leaves an open line and its back-off
        // alone.
        if (self->closed_ || hello == self->hello_) return;
        self->hello_ = std::move(hello);
        self->backoff_ = kFirstRetrySeconds;
        // With ws_ replaced, the old attempt's handlers return before reaching lost(), so this
        // deliberate close logs nothing and arms no retry.
        if (self->ws_) beast::get_lowest_layer(*self->ws_).close();
        self->ws_.reset();
        self->setUp(false);
        self->retry_.cancel();
        self->connect();
    });
}

void PushLine::setReceiver(const std::string& key, const void* owner, Transport::PushReceiver receiver) {
    std::lock_guard lock(mutex_);
    // An empty receiver unregisters the owner, and the key's entry goes with its last owner.
    if (receiver) {
        receivers_[key][owner] = std::move(receiver);
        return;
    }
    auto it = receivers_.find(key);
    if (it == receivers_.end()) return;
    it->second.erase(owner);
    if (it->second.empty()) receivers_.erase(it);
}

void PushLine::setObserver(const void* owner, Transport::LinkObserver observer) {
    std::lock_guard lock(mutex_);
    if (observer) observers_[owner] = std::move(observer);
    else observers_.erase(owner);
}

bool PushLine::up() const {
    std::lock_guard lock(mutex_);
    return up_;
}

void PushLine::close() {
    // Set first, since connect(), lost() and the retry handler test it: a completion that still
    // arrives starts no new attempt.
    closed_ = true;
    retry_.cancel();
    resolver_.cancel();
    if (ws_) beast::get_lowest_layer(*ws_).close();
    ws_.reset();
}

void PushLine::connect() {
    if (closed_ || hello_.empty()) return;
    auto ws = std::make_shared<Socket>(io_);
    ws_ = ws;
    // async_write needs the bytes to stay in place until it completes; this shared copy outlives a
    // change of hello_ meanwhile.
    auto hello = std::make_shared<std::string>(hello_);
    auto self = shared_from_this();
    resolver_.async_resolve(address_.host, address_.port, [self, ws, hello](beast::error_code ec, auto found) {
        if (self->ws_ != ws) return;
        if (ec) return self->lost("lookup: " + ec.message());
        beast::get_lowest_layer(*ws).expires_after(self->timeout_);
        beast::get_lowest_layer(*ws).async_connect(found, [self, ws, hello](beast::error_code ec, auto) {
            if (self->ws_ != ws) return;
            if (ec) return self->lost("connect: " + ec.message());
            // The WebSocket stream runs its own timeouts from here; the TCP stream's timer left
            // running would cut an open line after timeout_.
            beast::get_lowest_layer(*ws).expires_never();
            beast::error_code ignored;
            beast::get_lowest_layer(*ws).socket().set_option(asio::ip::tcp::no_delay(true), ignored);
            auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::client);
            timeouts.handshake_timeout = self->timeout_;
            // Pings keep a quiet line checked: a server gone without a word is noticed.
            timeouts.idle_timeout = self->silence_;
            timeouts.keep_alive_pings = true;
            ws->set_option(timeouts);
            ws->read_message_max(kMaxFrameBytes);
            ws->async_handshake(self->address_.hostHeader(), "/push", [self, ws, hello](beast::error_code ec) {
                if (self->ws_ != ws) return;
                if (ec) return self->lost("handshake: " + ec.message());
                ws->text(true);
                ws->async_write(asio::buffer(*hello), [self, ws, hello](beast::error_code ec, size_t) {
                    if (self->ws_ != ws) return;
                    if (ec) return self->lost("hello: " + ec.message());
                    self->buffer_.clear();
                    ws->async_read(self->buffer_, [self, ws](beast::error_code ec, size_t) {
                        if (self->ws_ != ws) return;
                        self->onReady(ec);
                    });
                });
            });
        });
    });
}

void PushLine::onReady(beast::error_code ec) {
    if (ec) return lost("hello: " + ec.message());
    auto frame = parseJson(beast::buffers_to_string(buffer_.data()), JsonParseLimits::forAnswers()).value;
    buffer_.clear();
    if (!frame.is_object() || frame.value("type", std::string()) != "ready") {
        std::string why = frame.is_object() ? frame.value("message", std::string("refused")) : "malformed answer";
        // A refusal does not go away by asking quickly again.
        backoff_ = kLastRetrySeconds;
        return lost("refused: " + why);
    }
    // Reset on the ready frame and not on the TCP connection, so a server that accepts and then
    // drops keeps meeting growing delays.
    backoff_ = kFirstRetrySeconds;
    if (!lastComplaint_.empty()) fnd::Log::line("backend: the push line to " + address_.url + " is back");
    lastComplaint_.clear();
    // Observers hear of the return before the first push is read.
    setUp(true);
    readOn();
}

void PushLine::readOn() {
    auto ws = ws_;
    ws->async_read(buffer_, [self = shared_from_this(), ws](beast::error_code ec, size_t) {
        if (self->ws_ != ws) return;
        if (ec) return self->lost("closed: " + ec.message());
        std::string text = beast::buffers_to_string(self->buffer_.data());
        self->buffer_.clear();
        // The next read starts after the receivers return, which keeps pushes in order and gives
        // buffer_ one reader at a time; a slow receiver delays the rest.
        self->take(text);
        self->readOn();
    });
}

void PushLine::take(const std::string& text) {
    auto frame = parseJson(text, JsonParseLimits::forAnswers()).value;
    if (!frame.is_object() || frame.value("type", std::string()) != "push") return;
    auto key = frame.find("key");
    auto payload = frame.find("payload");
    if (key == frame.end() || !key->is_string() || payload == frame.end()) return;
    // Copied so the receivers run without mutex_, which is not recursive: one of them may register
    // or unregister from its call. One removed after the copy still gets this push.
    std::vector<Transport::PushReceiver> targets;
    {
        std::lock_guard lock(mutex_);
        auto it = receivers_.find(key->get<std::string>());
        if (it == receivers_.end()) return;
        for (const auto& [owner, receiver] : it->second) targets.push_back(receiver);
    }
    for (const auto& receiver : targets) receiver(*payload);
}

void PushLine::lost(const std::string& why) {
    if (ws_) beast::get_lowest_layer(*ws_).close();
    ws_.reset();
    setUp(false);
    if (closed_) return;
    // Said once per kind of trouble, not at every retry.
    if (why != lastComplaint_) fnd::Log::line("backend: the push line to " + address_.url + " is down (" + why + ")");
    lastComplaint_ = why;
    // Waits the current delay, then doubles it for the next: 0.1, 0.2, 0.4, 0.8, 1.6, 3.2, then 5
    // s, where 6.4 is capped.
    retry_.expires_after(duration_cast<steady_clock::duration>(duration<double>(backoff_)));
    backoff_ = std::min(backoff_ * 2, kLastRetrySeconds);
    retry_.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (!ec && !self->closed_ && !self->ws_) self->connect();
    });
}

void PushLine::setUp(bool up) {
    std::vector<Transport::LinkObserver> observers;
    {
        std::lock_guard lock(mutex_);
        // Failed retries on a line already down end here, so observers hear changes and not
        // attempts.
        if (up_ == up) return;
        up_ = up;
        for (const auto& [owner, observer] : observers_) observers.push_back(observer);
    }
    for (const auto& observer : observers) observer(up);
}

}  // namespace backend
