#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/server/ServerOptions.h"
#include "platform/foundation/Error.h"

namespace backend {

class Service;
class ServerState;
class Listener;
class WorkerPool;

// The backend service behind HTTP and WebSocket for any number of devices: requests of the
// protocol as POSTs, files and the base URL's "Date" as GETs, each device's pushes on its
// WebSocket. One pool of I/O threads reads and writes; the service's work runs on a pool of
// workers; every request goes through the service's own checks.
//
// bind() takes the port first (0: a free one), so the service can be opened with the URL it
// serves under; serve() then starts the threads; stop() lets answers in flight finish.
class Server {
public:
    static std::pair<std::unique_ptr<Server>, fnd::MaybeError> bind(ServerOptions options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    uint16_t port() const { return port_; }
    // The base URL devices use (the public URL when one is set).
    std::string url() const;
    const ServerOptions& options() const { return options_; }

    // Operator commands sent with the operator key (before serve()).
    using OperatorHandler = std::function<Json(const std::vector<std::string>& args)>;
    void setOperatorHandler(OperatorHandler handler) { operatorHandler_ = std::move(handler); }

    void serve(std::shared_ptr<Service> service);
    // Stops accepting, lets every connection finish what it is answering (at most
    // `graceSeconds`), closes the rest and joins the threads. The caller then stops the
    // service. Idempotent.
    void stop(double graceSeconds = 5);
    // Connections of every kind open now, push lines among them.
    size_t openConnections() const;
    size_t openPushLines() const;
    // Push lines whose installation has no user.
    size_t userlessPushLines() const;
    // Runs on a worker after a push line's hello was judged, before the line listens (tests
    // put a sign-in there).
    void setHelloJudged(std::function<void(const std::string& installationId)> hook);
    // The bytes of the request bodies being read or answered now.
    size_t bodyBytesInFlight() const;

private:
    struct Io;
    explicit Server(ServerOptions options);

    ServerOptions options_;
    uint16_t port_ = 0;
    std::unique_ptr<Io> io_;
    std::shared_ptr<ServerState> state_;
    std::shared_ptr<Listener> listener_;
    std::shared_ptr<WorkerPool> workers_;
    std::vector<std::thread> threads_;
    OperatorHandler operatorHandler_;
    bool stopped_ = false;
};

}  // namespace backend
