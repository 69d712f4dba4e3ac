#include "platform/backend/network/RequestLine.h"

#include <boost/asio/post.hpp>

#include "platform/backend/protocol/JsonParser.h"

namespace backend {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;
using namespace std::chrono;

namespace {
// A connection idle longer than this is not trusted to still be open (the server closes
// kept-alive connections after its own idle time, 30 s by default).
constexpr auto kReuseWindow = seconds(10);
}  // namespace

RequestLine::RequestLine(asio::io_context& io, ServerAddress address, double timeoutSeconds)
    : io_(io),
      address_(std::move(address)),
      timeout_(duration_cast<steady_clock::duration>(duration<double>(timeoutSeconds))),
      resolver_(io) {}

void RequestLine::submit(std::string body, Done done) {
    asio::post(io_, [self = shared_from_this(), body = std::move(body), done = std::move(done)]() mutable {
        if (self->closed_) return done(Answer::unreachable("The backend line is closed."));
        self->queue_.push_back({std::move(body), std::move(done)});
        if (!self->busy_) self->next();
    });
}

void RequestLine::close() {
    closed_ = true;
    dropConnection();
    auto waiting = std::move(queue_);
    queue_.clear();
    for (auto& e : waiting) e.done(Answer::unreachable("The backend line is closed."));
}

void RequestLine::next() {
    if (queue_.empty() || closed_) {
        busy_ = false;
        return;
    }
    busy_ = true;
    if (stream_ && steady_clock::now() - lastUse_ > kReuseWindow) dropConnection();
    if (stream_) {
        reused_ = true;
        return write();
    }
    connect();
}

void RequestLine::connect() {
    reused_ = false;
    resolver_.async_resolve(address_.host, address_.port,
                            [self = shared_from_this()](beast::error_code ec, asio::ip::tcp::resolver::results_type found) {
                                if (self->closed_) return;
                                if (ec) return self->fail(ec, "lookup");
                                self->stream_.emplace(self->io_);
                                self->stream_->expires_after(self->timeout_);
                                self->stream_->async_connect(found, [self](beast::error_code ec, auto) {
                                    if (self->closed_) return;
                                    if (ec) return self->fail(ec, "connect");
                                    beast::error_code ignored;
                                    self->stream_->socket().set_option(asio::ip::tcp::no_delay(true), ignored);
                                    self->write();
                                });
                            });
}

void RequestLine::write() {
    request_ = {http::verb::post, "/api", 11};
    request_.set(http::field::host, address_.hostHeader());
    request_.set(http::field::content_type, "application/json");
    request_.keep_alive(true);
    request_.body() = queue_.front().body;
    request_.prepare_payload();
    stream_->expires_after(timeout_);
    http::async_write(*stream_, request_, [self = shared_from_this()](beast::error_code ec, size_t) {
        if (self->closed_) return;
        if (ec) return self->fail(ec, "send");
        self->parser_.emplace();
        self->parser_->body_limit(kMaxAnswerBytes);
        http::async_read(*self->stream_, self->buffer_, *self->parser_,
                         [self](beast::error_code ec, size_t) { self->onAnswer(ec); });
    });
}

void RequestLine::onAnswer(beast::error_code ec) {
    if (closed_) return;
    if (ec) return fail(ec, "answer");
    auto response = parser_->release();
    bool keep = response.keep_alive();
    lastUse_ = steady_clock::now();
    Answer answer;
    auto json = parseJson(response.body(), JsonParseLimits::forAnswers()).value;
    if (json.is_object() && json.contains("code"))
        answer = Answer::fromJson(json);
    else if (response.result() == http::status::ok)
        answer = Answer::failure(1, "malformed answer from the backend server");
    else
        answer = Answer::unreachable("The backend server answered HTTP " + std::to_string(response.result_int()) + ".");
    if (!keep) dropConnection();
    finish(std::move(answer));
}

void RequestLine::fail(beast::error_code ec, const char* stage) {
    bool stale = reused_ && (ec == http::error::end_of_stream || ec == asio::error::eof ||
                             ec == asio::error::connection_reset || ec == asio::error::broken_pipe);
    dropConnection();
    // A kept-alive connection the server had already closed: the request never reached it.
    if (stale && !queue_.empty() && !queue_.front().retried) {
        queue_.front().retried = true;
        return connect();
    }
    std::string why = ec == beast::error::timeout ? "no answer in time" : stage;
    finish(Answer::unreachable("The backend server at " + address_.url + " cannot be reached (" + why + "): " + ec.message()));
}

void RequestLine::finish(Answer answer) {
    if (queue_.empty()) return;
    auto done = std::move(queue_.front().done);
    queue_.pop_front();
    done(std::move(answer));
    next();
}

void RequestLine::dropConnection() {
    if (!stream_) return;
    beast::error_code ignored;
    stream_->socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    stream_->close();
    stream_.reset();
    buffer_.clear();
}

}  // namespace backend
