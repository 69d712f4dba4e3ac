#include "platform/backend/server/HttpSession.h"

#include <boost/asio/dispatch.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/server/HttpRoutes.h"
#include "platform/backend/server/PushSession.h"
#include "platform/backend/service/Service.h"

namespace backend {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;
using namespace std::chrono;

namespace {
constexpr size_t kMaxHeaderBytes = 16 * 1024;

steady_clock::duration seconds(double s) { return duration_cast<steady_clock::duration>(duration<double>(s)); }
}  // namespace

HttpSession::HttpSession(asio::ip::tcp::socket socket, std::shared_ptr<ConnectionSlot> slot)
    : stream_(std::move(socket)), executor_(stream_.get_executor()), slot_(std::move(slot)) {}

HttpSession::~HttpSession() {
    if (listing_) slot_->state().delist(listing_);
}

void HttpSession::start() {
    listing_ = slot_->state().enlist(weak_from_this());
    slot_->attach(weak_from_this());
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] {
        if (self->slot_->state().stopping()) return self->close();
        self->awaitRequest();
    });
}

void HttpSession::shutdown() {
    asio::post(executor_, [self = shared_from_this()] {
        if (self->handedOver_) return;
        // A request being answered finishes first; an idle connection ends now.
        self->closeAfterWrite_ = true;
        if (self->reading_) self->close();
    });
}

void HttpSession::evict() {
    asio::post(executor_, [self = shared_from_this()] {
        // Only while it waits for a request: one that came meanwhile is answered (its place
        // went to the newcomer all the same).
        if (self->handedOver_ || !self->reading_ || (self->parser_ && self->parser_->is_header_done())) return;
        self->closeAfterWrite_ = true;
        self->close();
    });
}

void HttpSession::awaitRequest() {
    // A new connection has no idle time: its first request's header is due at once.
    if (!answeredOne_ || buffer_.size() > 0) return readHeader();
    reading_ = true;
    slot_->setIdle(true);
    stream_.expires_after(seconds(slot_->state().options().idleSeconds));
    stream_.async_read_some(buffer_.prepare(1024), [self = shared_from_this()](beast::error_code ec, size_t n) {
        if (ec) return self->respondToBroken(ec);
        self->buffer_.commit(n);
        self->readHeader();
    });
}

void HttpSession::readHeader() {
    parser_.emplace();
    parser_->header_limit(kMaxHeaderBytes);
    parser_->body_limit(slot_->state().options().maxBodyBytes);
    reading_ = true;
    // Idle, and so the first to give its place to a newcomer, until its header is in.
    slot_->setIdle(true);
    // The whole header within the header deadline, however slowly it trickles in.
    stream_.expires_after(seconds(slot_->state().options().headerSeconds));
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, size_t) { self->onHeader(ec); });
}

void HttpSession::onHeader(beast::error_code ec) {
    slot_->setIdle(false);
    if (ec) return respondToBroken(ec);
    if (beast::websocket::is_upgrade(parser_->get())) {
        reading_ = false;
        std::string target(parser_->get().target());
        if (target.substr(0, target.find('?')) != http_routes::kPushPath || slot_->state().stopping()) {
            closeAfterWrite_ = true;
            return write(http_routes::refusal(http::status::not_found,
                                              Answer::failure(errc::kCommandUnavailable, "no WebSocket at " + target),
                                              parser_->get().version(), false));
        }
        // A push line takes a place of the push lines' own and gives the request's back.
        auto& state = slot_->state();
        auto [admission, place] = state.admit(slot_->address(), ServerState::Place::pushLine);
        if (admission != ServerState::Admission::admitted) {
            closeAfterWrite_ = true;
            refused_ = true;
            return write(http_routes::refusal(
                http::status::service_unavailable,
                Answer::unreachable(admission == ServerState::Admission::addressFull
                                        ? "too many push lines from this address"
                                        : "the server has too many push lines"),
                parser_->get().version(), false));
        }
        auto pushSlot = std::make_shared<ConnectionSlot>(slot_->shared(), slot_->address(), place,
                                                         ServerState::Place::pushLine);
        stream_.expires_never();
        handedOver_ = true;
        state.delist(listing_);
        listing_ = 0;
        auto push = std::make_shared<PushSession>(std::move(stream_), std::move(pushSlot));
        push->start(parser_->release(), std::move(buffer_));
        return;
    }
    // The body is held in memory from now until its answer is made, as it arrives: a request
    // comes in only while the bodies in flight, and those of its address, leave room for its
    // first part (one of unknown length counts as the longest).
    {
        const size_t most = slot_->state().options().maxBodyBytes;
        auto length = parser_->content_length();
        const size_t announced = length ? size_t(std::min<uint64_t>(*length, most)) : parser_->chunked() ? most : 0;
        body_ = slot_->state().reserveBody(slot_->address(), announced);
        if (!body_.growTo(std::min(announced, BodiesBudget::kFirstWindow))) return refuseBody();
    }
    bodyBegan_ = steady_clock::now();
    readBody();
}

void HttpSession::refuseBody() {
    body_ = BodiesBudget::Hold();  // what it holds goes now, not when the connection does
    reading_ = false;
    closeAfterWrite_ = true;
    refused_ = true;
    write(http_routes::refusal(http::status::service_unavailable,
                               Answer::unreachable("the server is reading as many requests as it may at once; try again shortly"),
                               parser_->get().version(), false));
}

void HttpSession::readBody() {
    if (parser_->is_done()) return onRequest({});
    // Due whole within the request's time, and meanwhile at the body's least pace: a body that
    // stops coming is dropped when it falls behind, not when the request's time is up.
    const auto& options = slot_->state().options();
    const double arrived = double(parser_->get().body().size());
    const auto dueAtPace = bodyBegan_ + seconds(options.bodyGraceSeconds + arrived / options.minBodyBytesPerSecond);
    stream_.expires_at(std::min(dueAtPace, bodyBegan_ + seconds(options.requestSeconds)));
    http::async_read_some(stream_, buffer_, *parser_,
                          [self = shared_from_this()](beast::error_code ec, size_t) { self->onBody(ec); });
}

void HttpSession::onBody(beast::error_code ec) {
    if (ec) return onRequest(ec);
    if (!body_.growTo(parser_->get().body().size())) return refuseBody();
    readBody();
}

void HttpSession::onRequest(beast::error_code ec) {
    reading_ = false;
    if (ec) return respondToBroken(ec);
    answerOnWorker();
}

void HttpSession::answerOnWorker() {
    auto request = std::make_shared<http_routes::HttpRequest>(parser_->release());
    parser_.reset();
    stream_.expires_never();
    answeredOne_ = true;
    // The I/O thread goes back to other connections; the answer comes back to this strand.
    auto body = std::make_shared<BodiesBudget::Hold>(std::move(body_));
    bool taken = slot_->state().work([self = shared_from_this(), request, body]() mutable {
        // The peer's address as admitted: the service counts failed logins by it. Taken once
        // per connection: asking the socket is a system call, and finds nothing once the peer
        // has gone.
        std::shared_ptr<const void> held;
        auto response = std::make_shared<http_routes::HttpResponse>(
            http_routes::answer(self->slot_->state(), *request, self->slot_->address(), &held));
        request.reset();
        body.reset();  // the body and what was made of it are gone
        // The answer's text counts in the service's memory for answers until it is sent.
        asio::post(self->executor_,
                   [self, response, held = std::move(held)] { self->write(std::move(*response), held); });
    });
    if (!taken) close();
}

void HttpSession::respondToBroken(beast::error_code ec) {
    body_ = BodiesBudget::Hold();
    reading_ = false;
    closeAfterWrite_ = true;
    // What cannot be answered (the client left, went silent or the server is stopping) is closed.
    if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted ||
        ec == asio::error::eof || ec == asio::error::connection_reset || ec == asio::error::bad_descriptor ||
        ec == http::error::partial_message)
        return close();
    refused_ = true;
    unsigned version = parser_ && parser_->is_header_done() ? parser_->get().version() : 11;
    if (ec == http::error::body_limit)
        return write(http_routes::refusal(
            http::status::payload_too_large,
            Answer::failure(errc::kObjectTooLarge,
                            "a request is at most " + std::to_string(slot_->state().options().maxBodyBytes) + " bytes"),
            version, false));
    if (ec == http::error::header_limit)
        return write(http_routes::refusal(http::status::request_header_fields_too_large,
                                          Answer::failure(errc::kObjectTooLarge, "the request's header is too large"),
                                          version, false));
    write(http_routes::refusal(http::status::bad_request,
                               Answer::failure(errc::kInvalidJson, "malformed HTTP request: " + ec.message()), version,
                               false));
}

void HttpSession::write(http::response<http::string_body> response, std::shared_ptr<const void> held) {
    if (closeAfterWrite_ || slot_->state().stopping()) response.keep_alive(false);
    bool keepAlive = response.keep_alive();
    auto shared = std::make_shared<http::response<http::string_body>>(std::move(response));
    // A client that does not take its answer is cut off like one that does not send.
    stream_.expires_after(seconds(slot_->state().options().requestSeconds));
    auto done = [self = shared_from_this(), shared, keepAlive, held = std::move(held)](beast::error_code ec, size_t) {
        if (!ec && self->refused_) return self->lingerThenClose();
        // A stop that came while this answer was being made ends the connection here.
        if (ec || !keepAlive || self->closeAfterWrite_ || self->slot_->state().stopping()) return self->close();
        self->awaitRequest();
    };
    http::async_write(stream_, *shared, std::move(done));
}

void HttpSession::lingerThenClose() {
    if (!lingering_) {
        lingering_ = true;
        beast::error_code ignored;
        stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
        // Once, not per read: a client that keeps sending is still cut off in time.
        stream_.expires_after(seconds(slot_->state().options().requestSeconds));
    }
    stream_.async_read_some(asio::buffer(discard_), [self = shared_from_this()](beast::error_code ec, size_t) {
        if (ec) return self->close();
        self->lingerThenClose();
    });
}

void HttpSession::close() {
    beast::error_code ignored;
    stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    stream_.close();
}

}  // namespace backend
