#include "platform/backend/server/Server.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "platform/backend/server/Listener.h"
#include "platform/backend/server/ServerState.h"
#include "platform/foundation/Log.h"

namespace backend {

namespace asio = boost::asio;

struct Server::Io {
    asio::io_context context;
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(context);
};

Server::Server(ServerOptions options) : options_(std::move(options)), io_(std::make_unique<Io>()) {}

std::pair<std::unique_ptr<Server>, fnd::MaybeError> Server::bind(ServerOptions options) {
    std::unique_ptr<Server> server(new Server(std::move(options)));
    auto fail = [&](const std::string& what, const boost::system::error_code& ec) {
        return std::pair<std::unique_ptr<Server>, fnd::MaybeError>{
            nullptr, fnd::Error(1, "BackendServer", what + " " + server->options_.host + ":" +
                                                        std::to_string(server->options_.port) + ": " + ec.message())};
    };
    boost::system::error_code ec;
    asio::ip::tcp::resolver resolver(server->io_->context);
    auto endpoints = resolver.resolve(server->options_.host, std::to_string(server->options_.port),
                                      asio::ip::tcp::resolver::passive | asio::ip::tcp::resolver::numeric_service, ec);
    if (ec || endpoints.empty()) return fail("cannot resolve", ec);
    auto endpoint = endpoints.begin()->endpoint();
    asio::ip::tcp::acceptor acceptor(server->io_->context);
    if (acceptor.open(endpoint.protocol(), ec)) return fail("cannot open", ec);
    acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (acceptor.bind(endpoint, ec)) return fail("cannot listen on", ec);
    if (acceptor.listen(asio::socket_base::max_listen_connections, ec)) return fail("cannot listen on", ec);
    server->port_ = acceptor.local_endpoint().port();
    server->listener_ = std::make_shared<Listener>(server->io_->context, std::move(acceptor));
    return {std::move(server), std::nullopt};
}

Server::~Server() { stop(0); }

std::string Server::url() const { return options_.publicUrl.empty() ? options_.listenUrl(port_) : options_.publicUrl; }

void Server::serve(std::shared_ptr<Service> service) {
    if (state_ || stopped_) return;
    state_ = std::make_shared<ServerState>(std::move(service), options_, operatorHandler_);
    listener_->run(state_);
    for (int i = 0; i < std::max(1, options_.threads); ++i)
        threads_.emplace_back([io = io_.get()] {
            for (;;) {
                try {
                    io->context.run();
                    return;
                } catch (const std::exception& e) {
                    // One connection's failure must not take the server down.
                    fnd::Log::line(std::string("backend server: ") + e.what());
                }
            }
        });
}

void Server::stop(double graceSeconds) {
    if (stopped_) return;
    stopped_ = true;
    if (listener_ && !threads_.empty()) listener_->close();
    if (state_ && !threads_.empty() && !state_->drain(graceSeconds))
        fnd::Log::line("backend server: connections still open at the end of the grace period are cut");
    if (!io_) return;
    io_->work.reset();
    io_->context.stop();
    for (auto& t : threads_) t.join();
    threads_.clear();
    // Handlers still queued hold connections; they go with the context, before the service.
    listener_.reset();
    io_.reset();
    state_.reset();
}

size_t Server::openConnections() const { return state_ ? state_->open() : 0; }

}  // namespace backend
