/*
 * Takes connections off one listening socket, one accept at a time, and either starts an
 * HttpSession on each or sends a ready-made 503 and closes it. Once run has stored the state and
 * posted the first accept, each completed accept asks for the next, until close shuts the
 * acceptor. A pending accept holds a shared pointer to the listener, so the listener must be owned
 * by one.
 */
#include "platform/backend/server/Listener.h"

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/server/AddressPrefix.h"
#include "platform/backend/server/HttpSession.h"
#include "platform/backend/server/ServerState.h"

namespace backend {

namespace asio = boost::asio;

namespace {
std::string unavailable(const std::string& why) {
    std::string body = Answer::unreachable(why).toJson().dump();
    return "HTTP/1.1 503 Service Unavailable\r\nServer: backend\r\nContent-Type: application/json\r\n"
           "Connection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Over a cap: told why in one write that never waits, then closed (holding nothing).
void refuse(asio::ip::tcp::socket& socket, ServerState::Admission admission) {
    static const std::string full = unavailable("the server has too many open connections");
    static const std::string addressFull = unavailable("too many open connections from this address");
    const std::string& answer = admission == ServerState::Admission::addressFull ? addressFull : full;
    boost::system::error_code ignored;
    // Non-blocking, so a full send buffer gives an error here where it would otherwise hold up the
    // accept loop. Errors are dropped, as the socket is closed either way.
    socket.non_blocking(true, ignored);
    socket.write_some(asio::buffer(answer), ignored);
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
}
}  // namespace

Listener::Listener(asio::io_context& io, asio::ip::tcp::acceptor acceptor) : io_(io), acceptor_(std::move(acceptor)) {}

void Listener::run(std::shared_ptr<ServerState> state) {
    state_ = std::move(state);
    asio::post(acceptor_.get_executor(), [self = shared_from_this()] { self->acceptNext(); });
}

void Listener::close() {
    // Closing completes a pending accept with operation_aborted, which ends the loop.
    asio::post(acceptor_.get_executor(), [self = shared_from_this()] {
        boost::system::error_code ignored;
        self->acceptor_.close(ignored);
    });
}

void Listener::acceptNext() {
    if (!acceptor_.is_open()) return;
    // The new socket gets a strand of its own: handlers of one connection do not overlap, while
    // different connections can run in parallel.
    acceptor_.async_accept(asio::make_strand(io_), [self = shared_from_this()](boost::system::error_code ec,
                                                                               asio::ip::tcp::socket socket) {
        // An accept may have succeeded just before the close ran; the second test catches that,
        // and the socket closes as it goes out of scope.
        if (ec == asio::error::operation_aborted || !self->acceptor_.is_open()) return;
        if (!ec) {
            boost::system::error_code ignored;
            socket.set_option(asio::ip::tcp::no_delay(true), ignored);
            auto peer = socket.remote_endpoint(ignored);
            // A peer gone before it was accepted is closed; anyone else counts under its
            // address's prefix, here and in every bound after.
            std::string prefix = ignored ? std::string() : addressPrefix(peer.address());
            auto admitted = ignored ? ServerState::Admitted{} : self->state_->admit(prefix);
            if (admitted.admission == ServerState::Admission::admitted)
                std::make_shared<HttpSession>(std::move(socket),
                                              std::make_shared<ConnectionSlot>(self->state_, prefix, admitted.place))
                    ->start();
            else
                refuse(socket, admitted.admission);
        }
        self->acceptNext();
    });
}

}  // namespace backend
