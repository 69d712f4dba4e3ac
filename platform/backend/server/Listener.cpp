#include "platform/backend/server/Listener.h"

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/server/HttpSession.h"
#include "platform/backend/server/ServerState.h"

namespace backend {

namespace asio = boost::asio;

namespace {
// Over the cap: told why in one write that never waits, then closed (holding nothing).
void refuse(asio::ip::tcp::socket& socket) {
    static const std::string answer = [] {
        std::string body = Answer::unreachable("the server has too many open connections").toJson().dump();
        return "HTTP/1.1 503 Service Unavailable\r\nServer: backend\r\nContent-Type: application/json\r\n"
               "Connection: close\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    }();
    boost::system::error_code ignored;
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
    asio::post(acceptor_.get_executor(), [self = shared_from_this()] {
        boost::system::error_code ignored;
        self->acceptor_.close(ignored);
    });
}

void Listener::acceptNext() {
    if (!acceptor_.is_open()) return;
    acceptor_.async_accept(asio::make_strand(io_), [self = shared_from_this()](boost::system::error_code ec,
                                                                               asio::ip::tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !self->acceptor_.is_open()) return;
        if (!ec) {
            boost::system::error_code ignored;
            socket.set_option(asio::ip::tcp::no_delay(true), ignored);
            if (self->state_->admit())
                std::make_shared<HttpSession>(std::move(socket), std::make_shared<ConnectionSlot>(self->state_))->start();
            else
                refuse(socket);
        }
        self->acceptNext();
    });
}

}  // namespace backend
