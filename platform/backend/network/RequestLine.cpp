/*
 * Sends requests one at a time by two routes. submit() queues the body and posts to the I/O
 * thread, where next() picks an open or a new connection, write() sends, onAnswer() or fail() ends
 * the exchange, and finish() calls back and goes on to next(). exchangeHere() instead borrows the
 * open connection for a blocking exchange on the caller's thread, and giveBack() returns it.
 * lending_ guards the flags both routes consult: pending_, connected_, lent_, broken_ and
 * lastUse_. The queue, busy_ and the resolver stay with the I/O thread.
 */
#include "platform/backend/network/RequestLine.h"

#include <boost/asio/post.hpp>

#include "platform/backend/network/DeadlineSocket.h"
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

Answer answerOf(http::response<http::string_body>& response) {
    auto json = parseJson(response.body(), JsonParseLimits::forAnswers()).value;
    // A body with a "code" counts whatever the HTTP status; without one, 200 is a malformed answer
    // and, say, 502 is reported as unreachable.
    if (json.is_object() && json.contains("code")) return Answer::fromJson(json);
    if (response.result() == http::status::ok) return Answer::failure(1, "malformed answer from the backend server");
    return Answer::unreachable("The backend server answered HTTP " + std::to_string(response.result_int()) + ".");
}

// What a kept-alive connection the server had already closed reports: the request never
// reached the server, so it may be sent again on a new connection.
bool closedBeforeUse(beast::error_code ec) {
    // An answer cut off midway gives Beast's partial_message, which is not listed, so it is
    // reported and not sent again.
    return ec == http::error::end_of_stream || ec == asio::error::eof || ec == asio::error::connection_reset ||
           ec == asio::error::broken_pipe;
}
}  // namespace

RequestLine::RequestLine(asio::io_context& io, ServerAddress address, double timeoutSeconds)
    : io_(io),
      address_(std::move(address)),
      timeout_(duration_cast<steady_clock::duration>(duration<double>(timeoutSeconds))),
      resolver_(io) {}

void RequestLine::submit(std::string body, Done done) {
    {
        std::lock_guard lock(lending_);
        // Counted on the caller's thread before the post, so an exchangeHere() that follows sees
        // the request and cannot overtake it.
        ++pending_;
    }
    asio::post(io_, [self = shared_from_this(), body = std::move(body), done = std::move(done)]() mutable {
        if (self->closed_) {
            self->settleOne();
            return done(Answer::unreachable("The backend line is closed."));
        }
        self->queue_.push_back({std::move(body), std::move(done)});
        bool lent = false;
        {
            std::lock_guard lock(self->lending_);
            lent = self->lent_;
        }
        // A caller exchanging on its own thread hands the line back when done.
        if (!self->busy_ && !lent) self->next();
    });
}

std::optional<Answer> RequestLine::exchangeHere(const std::string& body) {
    {
        std::lock_guard lock(lending_);
        // connected_ turns true in onAnswer(), so a first request goes through submit(). pending_
        // keeps the order, and a connection last used 11 s ago is past the 10 s window.
        if (closed_ || lent_ || broken_ || pending_ > 0 || !connected_ || steady_clock::now() - lastUse_ > kReuseWindow)
            return std::nullopt;
        lent_ = true;
    }
    // The I/O thread touches neither the connection nor the buffer while it is lent.
    DeadlineSocket socket(stream_->socket().native_handle(), steady_clock::now() + timeout_);
    auto request = makeRequest(body);
    beast::error_code ec;
    // Both the write and the read below use this socket, whose deadline was fixed before them:
    // with 15 s, 4 s spent sending leaves 11 for the answer.
    http::write(socket, request, ec);
    const char* stage = "send";
    std::optional<http::response_parser<http::string_body>> parser;
    if (!ec) {
        stage = "answer";
        parser.emplace();
        parser->body_limit(kMaxAnswerBytes);
        http::read(socket, buffer_, *parser, ec);
    }
    if (ec && closedBeforeUse(ec)) {
        // As on the I/O thread: sent again once, on a new connection.
        giveBack(true, false);
        return std::nullopt;
    }
    // Returned as an answer and not as empty, since an empty result makes the caller submit, which
    // would send the request a second time.
    if (ec) {
        giveBack(true, false);
        return unreachable(ec, stage);
    }
    auto response = parser->release();
    // From here the I/O thread may use the connection and buffer_ again; response is the caller's
    // own.
    giveBack(!response.keep_alive(), true);
    return answerOf(response);
}

void RequestLine::giveBack(bool drop, bool used) {
    std::lock_guard lock(lending_);
    lent_ = false;
    if (used) lastUse_ = steady_clock::now();
    if (drop) broken_ = true;
    if (!broken_ && pending_ == 0) return;
    // What waited meanwhile goes on, on the I/O thread (a connection to drop first).
    asio::post(io_, [self = shared_from_this()] {
        bool drop = false;
        {
            std::lock_guard lock(self->lending_);
            // Read and cleared under one lock, so a single posted handler does the drop; until
            // then broken_ makes exchangeHere() decline.
            drop = std::exchange(self->broken_, false);
        }
        if (drop) self->dropConnection();
        if (!self->busy_) self->next();
    });
}

void RequestLine::settleOne() {
    std::lock_guard lock(lending_);
    if (pending_ > 0) --pending_;
}

void RequestLine::close() {
    closed_ = true;
    bool lent = false;
    {
        std::lock_guard lock(lending_);
        lent = lent_;
        // The caller using it ends by the deadline; the connection goes when it gives it back.
        if (lent) broken_ = true;
    }
    if (!lent) dropConnection();
    // The exchange under way is still at the front and fails here too; its handlers then see
    // closed_ and return, so its done is not called again.
    auto waiting = std::move(queue_);
    queue_.clear();
    for (auto& e : waiting) {
        settleOne();
        e.done(Answer::unreachable("The backend line is closed."));
    }
}

void RequestLine::next() {
    if (queue_.empty() || closed_) {
        busy_ = false;
        return;
    }
    busy_ = true;
    bool stale = false;
    {
        std::lock_guard lock(lending_);
        stale = steady_clock::now() - lastUse_ > kReuseWindow;
    }
    if (stream_ && stale) dropConnection();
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

RequestLine::http_request RequestLine::makeRequest(std::string body) const {
    http_request request{http::verb::post, "/api", 11};
    request.set(http::field::host, address_.hostHeader());
    request.set(http::field::content_type, "application/json");
    request.keep_alive(true);
    request.body() = std::move(body);
    // Sets Content-Length from the body, so it must follow the assignment.
    request.prepare_payload();
    return request;
}

void RequestLine::write() {
    // The body is copied, as a retry needs it again, and request_ is a member because async_write
    // needs it until completion.
    request_ = makeRequest(queue_.front().body);
    // One timer covers both the write and the read of the answer.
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
    Answer answer = answerOf(response);
    if (!keep) dropConnection();
    {
        // Updated before finish() lowers pending_, since from then on another thread may borrow
        // the connection on the strength of these two.
        std::lock_guard lock(lending_);
        lastUse_ = steady_clock::now();
        connected_ = keep;
    }
    finish(std::move(answer));
}

void RequestLine::fail(beast::error_code ec, const char* stage) {
    bool stale = reused_ && closedBeforeUse(ec);
    dropConnection();
    // A kept-alive connection the server had already closed: the request never reached it.
    if (stale && !queue_.empty() && !queue_.front().retried) {
        // The entry stays at the front, so order holds; retried and the reused_ reset in connect()
        // limit it to one resend.
        queue_.front().retried = true;
        return connect();
    }
    finish(unreachable(ec, stage));
}

Answer RequestLine::unreachable(beast::error_code ec, const char* stage) const {
    std::string why = ec == beast::error::timeout ? "no answer in time" : stage;
    return Answer::unreachable("The backend server at " + address_.url + " cannot be reached (" + why + "): " + ec.message());
}

void RequestLine::finish(Answer answer) {
    if (queue_.empty()) return;
    auto done = std::move(queue_.front().done);
    // Popped and settled before done runs, so a caller it wakes can use exchangeHere() at once.
    queue_.pop_front();
    settleOne();
    done(std::move(answer));
    next();
}

void RequestLine::dropConnection() {
    {
        std::lock_guard lock(lending_);
        connected_ = false;
    }
    if (!stream_) return;
    beast::error_code ignored;
    stream_->socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    stream_->close();
    stream_.reset();
    // Bytes left from the old connection would otherwise be parsed as the start of the next
    // answer.
    buffer_.clear();
}

}  // namespace backend
