#include "platform/backend/server/Server.h"

#include <sys/resource.h>

#include <algorithm>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "platform/backend/server/LargeBlocks.h"
#include "platform/backend/server/Listener.h"
#include "platform/backend/server/ServerState.h"
#include "platform/foundation/Log.h"

namespace backend {

namespace asio = boost::asio;

struct Server::Io {
    asio::io_context context;
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(context);
};

namespace {

// Descriptors kept for the database, its readers, files being served and the listener.
constexpr rlim_t kReservedDescriptors = 256;

// Every connection holds a descriptor: the cap is raised to what the process may open (its soft
// limit lifted to the hard one) and no further, so accepting never fails for want of one.
size_t connectionCapForOpenFiles(size_t wanted) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return wanted;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY) return wanted;
    rlim_t usable = limit.rlim_cur > 2 * kReservedDescriptors ? limit.rlim_cur - kReservedDescriptors : limit.rlim_cur / 2;
    return std::max<size_t>(1, std::min<size_t>(wanted, size_t(usable)));
}

}  // namespace

Server::Server(ServerOptions options) : options_(std::move(options)), io_(std::make_unique<Io>()) {}

std::pair<std::unique_ptr<Server>, fnd::MaybeError> Server::bind(ServerOptions options) {
    // A server's large blocks come and go with its uploads and answers: each goes back when freed.
    largeblocks::giveBackWhenFreed();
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
    ServerOptions effective = options_;
    // Requests and push lines share the descriptors, each kind keeping its part of them.
    const size_t wanted = options_.maxConnections + options_.maxPushLines;
    const size_t usable = connectionCapForOpenFiles(wanted);
    if (usable < wanted) {
        effective.maxConnections = std::max<size_t>(1, options_.maxConnections * usable / wanted);
        effective.maxPushLines = std::max<size_t>(1, usable - std::min(usable - 1, effective.maxConnections));
        fnd::Log::line("backend server: at most " + std::to_string(effective.maxConnections) + " connections and " +
                       std::to_string(effective.maxPushLines) + " push lines (the open-file limit)");
    }
    effective.maxUserlessPushLines = std::min(effective.maxUserlessPushLines, effective.maxPushLines);
    workers_ = std::make_shared<WorkerPool>(options_.workers);
    state_ = std::make_shared<ServerState>(std::move(service), effective, operatorHandler_, workers_);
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
    // Work not begun is dropped, what runs finishes; none touches the service after this.
    if (workers_) workers_->stop();
    if (!io_) return;
    io_->work.reset();
    io_->context.stop();
    for (auto& t : threads_) t.join();
    threads_.clear();
    // Handlers still queued hold connections; they go with the context, before the service.
    listener_.reset();
    io_.reset();
    state_.reset();
    workers_.reset();
}

size_t Server::openConnections() const { return state_ ? state_->open() : 0; }

size_t Server::openPushLines() const { return state_ ? state_->pushLines() : 0; }

size_t Server::userlessPushLines() const { return state_ ? state_->userlessPushLines() : 0; }

void Server::setHelloJudged(std::function<void(const std::string&)> hook) {
    if (state_) state_->setHelloJudged(std::move(hook));
}

size_t Server::bodyBytesInFlight() const { return state_ ? state_->bodyBytesInFlight() : 0; }

}  // namespace backend
