/*
 * Runs one push line from the WebSocket handshake to its end: it reads a hello, has a worker judge
 * it, registers with the service for the installation's events and writes them out through a
 * queue, one frame at a time. The session's state belongs to its strand, so workers and service
 * callbacks only post to executor_. A line ends by a close handshake (closeWith), after its queue
 * has drained (sendLast), or at once (closeAtOnce, cutOff). Once closing_ is set nothing more is
 * queued, and the session is destroyed when the last handler holding it returns.
 */
#include "platform/backend/server/PushSession.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/Service.h"
#include "platform/backend/service/messaging/MessagingHandler.h"

namespace backend {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using namespace std::chrono;

namespace {
steady_clock::duration seconds(double s) { return duration_cast<steady_clock::duration>(duration<double>(s)); }

// By default dump throws on text that is not valid UTF-8; with replace, a bad byte in the message
// becomes a replacement character and the frame still goes out.
std::string errorFrame(int64_t code, const std::string& message) {
    return Json{{"type", "error"}, {"code", code}, {"message", message}}.dump(-1, ' ', false,
                                                                            Json::error_handler_t::replace);
}
}  // namespace

// Members are initialised in the order the header declares them: executor_ is read from ws_ and
// both timers are built on executor_, so that order must stay.
PushSession::PushSession(beast::tcp_stream stream, std::shared_ptr<ConnectionSlot> slot)
    : ws_(std::move(stream)),
      executor_(ws_.get_executor()),
      helloDeadline_(executor_),
      userDeadline_(executor_),
      slot_(std::move(slot)) {}

PushSession::~PushSession() {
    unregister();
    if (listing_) slot_->state().delist(listing_);
}

void PushSession::start(UpgradeRequest request, beast::flat_buffer buffer) {
    // Listed by weak pointer, so the listing does not keep a finished session alive. The
    // destructor takes it off again; a listing_ of 0 means start never ran.
    listing_ = slot_->state().enlist(weak_from_this());
    // Without a user until its hello says otherwise: the first to go when lines are short.
    slot_->attach(weak_from_this());
    slot_->setIdle(true);
    upgrade_ = std::move(request);
    buffer_ = std::move(buffer);
    const auto& options = slot_->state().options();
    // Until the device has named itself it gets no pings and little time.
    websocket::stream_base::timeout hello{};
    // This limit covers the closing handshake as well as the opening one.
    hello.handshake_timeout = seconds(options.requestSeconds);
    hello.idle_timeout = seconds(options.requestSeconds);
    hello.keep_alive_pings = false;
    ws_.set_option(hello);
    ws_.read_message_max(kMaxClientMessageBytes);
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& response) { response.set(beast::http::field::server, "backend"); }));
    asio::dispatch(executor_, [self = shared_from_this()] {
        if (self->slot_->state().stopping()) return self->closeWith(websocket::close_code::going_away, "stopping");
        // One deadline for the whole hello: bytes that trickle in renew the stream's idle timeout
        // but not this timer. It holds the session weakly, so a waiting timer does not prolong its
        // life.
        self->helloDeadline_.expires_after(seconds(self->slot_->state().options().headerSeconds));
        self->helloDeadline_.async_wait([weak = std::weak_ptr<PushSession>(self)](beast::error_code ec) {
            auto self = weak.lock();
            if (!ec && self) self->cutOff();
        });
        self->ws_.async_accept(self->upgrade_, [self](beast::error_code ec) {
            if (ec) return self->unregister();
            self->readHello();
        });
    });
}

void PushSession::shutdown() {
    asio::post(executor_, [self = shared_from_this()] {
        self->closeWith(websocket::close_code::going_away, "the server is stopping");
    });
}

void PushSession::evict() {
    asio::post(executor_, [self = shared_from_this()] {
        self->closeAtOnce(errorFrame(errc::kCommandUnavailable, "the server needed this line's place"),
                          websocket::close_code::try_again_later);
    });
}

void PushSession::readHello() {
    buffer_.clear();
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t) { self->onHello(ec); });
}

// On an error no further read is started, so the session goes once this handler lets go of it.
// Otherwise the hello deadline keeps running while the worker judges.
void PushSession::onHello(beast::error_code ec) {
    if (ec) {
        closing_ = true;
        return unregister();
    }
    auto text = std::make_shared<std::string>(beast::buffers_to_string(buffer_.data()));
    buffer_.clear();
    // Parsing and the service's check (which may write the installation's secret) run on a worker.
    bool taken = slot_->state().work([self = shared_from_this(), text]() mutable {
        auto hello = Request::parse(*text);
        // The raw text is dropped as soon as it is parsed, so it is not held through the service's
        // check.
        text.reset();
        // A worker must not touch the queue or the flags itself; each outcome goes back through
        // the strand.
        auto answerOnStrand = [&self](auto work) { asio::post(self->executor_, std::move(work)); };
        if (!hello || hello->kind != "push.listen")
            return answerOnStrand([self] {
                self->sendLast(errorFrame(errc::kInvalidJson, "the first message is a \"push.listen\" request"),
                               websocket::close_code::policy_error, "bad hello");
            });
        Answer accepted = self->slot_->state().service().authorizeDevice(*hello, self->slot_->address());
        if (!accepted.ok())
            return answerOnStrand([self, accepted] {
                self->sendLast(errorFrame(accepted.code, accepted.message), websocket::close_code::policy_error,
                               "refused");
            });
        const bool signedIn = accepted.body.value("signedIn", false);
        if (auto judged = self->slot_->state().helloJudged()) judged(hello->installationId);
        answerOnStrand([self, id = hello->installationId, signedIn] { self->listen(id, signedIn); });
    });
    if (!taken) closeWith(websocket::close_code::going_away, "the server is stopping");
}

void PushSession::listen(const std::string& installationId, bool signedIn) {
    // The deadline or a shutdown may have ended the line while the worker was judging its hello.
    if (closing_ || closeAfterQueue_) return;
    helloDeadline_.cancel();
    // A line whose installation has a user is bounded by it, not by its address.
    if (signedIn && !slot_->own())
        return sendLast(errorFrame(errc::kCommandUnavailable, "too many push lines from this address"),
                        websocket::close_code::try_again_later, "too many lines");
    // A non-empty id marks the line as registered: cutOff then leaves it alone, even if its timer
    // had already fired, and unregister has something to undo. So it is set before the line is
    // claimed and the receivers are set.
    installationId_ = installationId;
    if (!signedIn) awaitUser();
    owned_ = signedIn;
    // One line per installation: the newest one, as a device makes a line again once its last
    // went dark.
    if (auto replaced = std::dynamic_pointer_cast<PushSession>(slot_->state().claimLine(installationId_, shared_from_this())))
        asio::post(replaced->executor_, [replaced] { replaced->replaced(); });
    std::weak_ptr<PushSession> weak = weak_from_this();
    // An account made or signed into on the installation later makes the line its own at once.
    // One that came after the hello was judged and before this signalled nobody: asked again
    // now that the line listens.
    if (!signedIn) {
        // Registered before the question below is asked, so a sign-in between the two is not
        // missed. Both may report the same one; becomeOwned ignores the second.
        slot_->state().service().setPushReceiver(Service::signedInKey(installationId_), this, [weak](const Json&) {
            if (auto self = weak.lock()) asio::post(self->executor_, [self] { self->becomeOwned(); });
        });
        slot_->state().work([weak, id = installationId_] {
            auto self = weak.lock();
            if (!self || !self->slot_->state().service().installationSignedIn(id)) return;
            asio::post(self->executor_, [self] { self->becomeOwned(); });
        });
    }
    // The callbacks hold the session weakly, since the service keeps them. The frame is built on
    // the calling thread, and posting to the strand keeps the order of the calls.
    for (const auto& key : {installationId_, MessagingHandler::receiverKey(installationId_)}) {
        // Called by the service: for an event a device's write made, on that request's thread
        // once the write is committed (one request's events in the order it made them); for
        // one made elsewhere (the operator's), where it is made. Only queued here, for this
        // session's own executor.
        slot_->state().service().setPushReceiver(key, this, [weak, key](const Json& payload) {
            auto self = weak.lock();
            if (!self) return;
            std::string frame = Json{{"type", "push"}, {"key", key}, {"payload", payload}}.dump(
                -1, ' ', false, Json::error_handler_t::replace);
            asio::post(self->executor_, [self, frame = std::move(frame)]() mutable { self->send(std::move(frame)); });
        });
    }
    // A dark line is found out by its silence: pinged, then given up.
    auto live = websocket::stream_base::timeout::suggested(beast::role_type::server);
    live.idle_timeout = seconds(slot_->state().options().pushSilenceSeconds);
    live.keep_alive_pings = true;
    ws_.set_option(live);
    // The receivers are already set, but their frames are posted to this strand and wait until
    // this function returns, so "ready" is queued ahead of any push.
    send(Json{{"type", "ready"}, {"installationId", installationId_}}.dump());
    readOn();
}

void PushSession::becomeOwned() {
    if (owned_ || closing_ || closeAfterQueue_ || installationId_.empty()) return;
    // The signal has done its work once it has come, so its receiver is replaced by an empty one.
    slot_->state().service().setPushReceiver(Service::signedInKey(installationId_), this, {});
    if (!slot_->own())
        return sendLast(errorFrame(errc::kCommandUnavailable, "too many push lines from this address"),
                        websocket::close_code::try_again_later, "too many lines");
    owned_ = true;
    userDeadline_.cancel();
}

void PushSession::replaced() {
    closeAtOnce(errorFrame(errc::kCommandUnavailable, "a newer push line of this installation took this one's place"),
                websocket::close_code::going_away);
}

void PushSession::awaitUser() {
    userDeadline_.expires_after(seconds(slot_->state().options().userlessPushLineSeconds));
    userDeadline_.async_wait([weak = weak_from_this()](beast::error_code ec) {
        auto self = weak.lock();
        // Besides a cancelled wait, this passes over a line that has unregistered, as sendLast and
        // closeAtOnce do before the socket is closed.
        if (ec || !self || self->closing_ || self->installationId_.empty()) return;
        // Asked again on a worker: a user may have come in meanwhile, and then the line stays,
        // owned by its installation.
        bool taken = self->slot_->state().work([self, id = self->installationId_] {
            const bool signedIn = self->slot_->state().service().installationSignedIn(id);
            asio::post(self->executor_, [self, signedIn] {
                // Tested again because the line may have begun to end while the worker asked.
                if (self->closing_ || self->closeAfterQueue_) return;
                if (!signedIn)
                    self->sendLast(errorFrame(errc::kSessionMissing, "no account is signed in on this installation"),
                                   websocket::close_code::try_again_later, "no user");
                else
                    self->becomeOwned();
            });
        });
        if (!taken) self->closeWith(websocket::close_code::going_away, "the server is stopping");
    });
}

// Acts only while no hello has been accepted. A refusal sent from onHello leaves the timer
// running, so a device that does not read its refusal is also cut off here. The place is released
// now, not when the last pending handler lets go of the session.
void PushSession::cutOff() {
    if (!installationId_.empty() || closing_) return;
    closing_ = true;
    unregister();
    slot_->release();
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).socket().close(ignored);
}

// A read must stay pending although no message is expected: the stream handles pings, pongs and
// the device's close only while reading. An error here, the idle timeout included, ends the line.
void PushSession::readOn() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t) {
        if (ec) {
            self->closing_ = true;
            return self->unregister();
        }
        self->buffer_.clear();
        // The device only listens on this line; its requests go as HTTP POSTs.
        self->sendLast(errorFrame(errc::kCommandUnavailable, "nothing is taken on the push line after the hello"),
                       websocket::close_code::policy_error, "unexpected message");
    });
}

void PushSession::send(std::string frame) {
    if (closing_ || closeAfterQueue_ || lastWords_) return;
    queuedBytes_ += frame.size();
    // The frame being written still counts, as its bytes are subtracted only once it is out. With
    // a limit of 1000 and 900 queued, a frame of 200 makes 1100: it is not queued and the line
    // closes.
    if (queuedBytes_ > slot_->state().options().maxQueuedPushBytes)
        return closeWith(websocket::close_code::try_again_later, "the device reads too slowly");
    queue_.push_back(std::move(frame));
    if (!writing_) writeNext();
}

// Setting closeAfterQueue_ makes send drop whatever comes later, so this frame is the last one. It
// is queued whatever the byte limit says, and writeNext closes once the queue is empty.
void PushSession::sendLast(std::string frame, websocket::close_code code, std::string reason) {
    if (closing_ || closeAfterQueue_ || lastWords_) return;
    queuedBytes_ += frame.size();
    queue_.push_back(std::move(frame));
    closeAfterQueue_.emplace(code, std::move(reason));
    unregister();
    if (!writing_) writeNext();
}

void PushSession::writeNext() {
    if (closing_) return;
    if (queue_.empty()) {
        writing_ = false;
        if (closeAfterQueue_) {
            auto [code, reason] = *closeAfterQueue_;
            closeWith(code, reason);
        }
        return;
    }
    writing_ = true;
    ws_.text(true);
    // The stream allows one write at a time, and the buffer points into the front string, which
    // must stay in place until the write completes. Adding at the back of a deque does not move
    // it.
    ws_.async_write(asio::buffer(queue_.front()), [self = shared_from_this()](beast::error_code ec, size_t) {
        self->queuedBytes_ -= self->queue_.front().size();
        self->queue_.pop_front();
        if (ec) {
            self->closing_ = true;
            self->writing_ = false;
            return self->unregister();
        }
        // closeAtOnce was called during this write. With the frame complete and writing_ cleared,
        // endNow can put the last words after it; the rest of the queue is left unsent.
        if (self->lastWords_) {
            self->writing_ = false;
            return self->endNow();
        }
        self->writeNext();
    });
}

void PushSession::closeWith(websocket::close_code code, const std::string& reason) {
    if (closing_) return;
    closing_ = true;
    unregister();
    // Without a completed WebSocket handshake there is nobody to send a close frame to, so only
    // the socket is closed.
    if (!ws_.is_open()) {
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().close(ignored);
        return;
    }
    ws_.async_close(websocket::close_reason(code, reason), [self = shared_from_this()](beast::error_code) {});
}

namespace {
// A server's frame as it goes on the wire (unmasked, final).
std::string wireFrame(uint8_t opcode, const std::string& payload) {
    // 0x80 marks the frame as final: text (0x1) gives 0x81, a close (0x8) gives 0x88.
    std::string frame(1, char(0x80 | opcode));
    if (payload.size() < 126) {
        frame += char(payload.size());
    } else if (payload.size() < 65536) {
        // The length goes high byte first: 300 bytes become 126, 0x01, 0x2c. From 65536 on it is
        // 127 and eight bytes, so 70000 ends in 0x01, 0x11, 0x70.
        frame += char(126);
        frame += char(payload.size() >> 8);
        frame += char(payload.size() & 0xff);
    } else {
        frame += char(127);
        for (int shift = 56; shift >= 0; shift -= 8) frame += char((uint64_t(payload.size()) >> shift) & 0xff);
    }
    return frame + payload;
}
}  // namespace

void PushSession::closeAtOnce(const std::string& frame, websocket::close_code code) {
    if (closing_ || lastWords_) return;
    unregister();
    slot_->release();
    const uint16_t status = static_cast<uint16_t>(code);
    // Both frames are built by hand to go straight to the socket, past the stream's own writes and
    // close handshake, which can wait on the device. A close begins with its status in two bytes:
    // going_away, 1001, is 0x03, 0xe9.
    lastWords_ = wireFrame(0x1, frame) + wireFrame(0x8, std::string{char(status >> 8), char(status & 0xff)});
    if (!writing_) return endNow();
    // A frame being written goes out first, for a moment at most: a device that does not
    // read holds nothing up.
    helloDeadline_.expires_after(std::chrono::seconds(1));
    helloDeadline_.async_wait([weak = weak_from_this()](beast::error_code ec) {
        if (auto self = weak.lock(); self && !ec) self->endNow();
    });
}

void PushSession::endNow() {
    // The one-second timer and the finished write can both lead here; whichever comes second does
    // nothing.
    if (closing_) return;
    closing_ = true;
    helloDeadline_.cancel();
    auto& socket = beast::get_lowest_layer(ws_).socket();
    beast::error_code ignored;
    // Only between frames, and only what the socket takes now.
    if (!writing_ && ws_.is_open() && lastWords_) {
        socket.non_blocking(true, ignored);
        socket.write_some(asio::buffer(*lastWords_), ignored);
    }
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
}

// Can be called repeatedly: the id is cleared last, and an empty one returns at once. Each call
// passes this, because a replaced line gets here after a newer one has claimed the same
// installation.
void PushSession::unregister() {
    if (installationId_.empty()) return;
    auto& service = slot_->state().service();
    service.setPushReceiver(installationId_, this, {});
    service.setPushReceiver(MessagingHandler::receiverKey(installationId_), this, {});
    service.setPushReceiver(Service::signedInKey(installationId_), this, {});
    slot_->state().releaseLine(installationId_, this);
    installationId_.clear();
}

}  // namespace backend
