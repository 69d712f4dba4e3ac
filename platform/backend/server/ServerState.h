#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include <map>
#include <memory>
#include <mutex>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/server/ServerOptions.h"

namespace backend {

class Service;

// A connection the server can ask to finish (when it stops).
class Connection {
public:
    virtual ~Connection() = default;
    // Ends the connection once what it is doing is done; any thread.
    virtual void shutdown() = 0;
};

// What the listener and every connection share: the service, the options, the open
// connections (counted against the cap, listed for the shutdown) and the stopping flag.
class ServerState {
public:
    // Runs an operator's command line on the server: {"exit", "out", "err"}.
    using OperatorHandler = std::function<Json(const std::vector<std::string>& args)>;

    ServerState(std::shared_ptr<Service> service, ServerOptions options, OperatorHandler operatorHandler)
        : service_(std::move(service)), options_(std::move(options)), operatorHandler_(std::move(operatorHandler)) {}
    const OperatorHandler& operatorHandler() const { return operatorHandler_; }

    Service& service() { return *service_; }
    const ServerOptions& options() const { return options_; }
    bool stopping() const { return stopping_.load(); }

    // A place for one more connection, or false when the cap is reached.
    bool admit();
    void release();
    size_t open() const;

    // Listed connections hear shutdown() when the server stops.
    uint64_t enlist(std::weak_ptr<Connection> connection);
    void delist(uint64_t id);

    // Stops taking work, asks every connection to finish and waits for them (at most
    // `seconds`); true when all finished in time.
    bool drain(double seconds);

private:
    std::shared_ptr<Service> service_;
    ServerOptions options_;
    OperatorHandler operatorHandler_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::condition_variable allClosed_;
    size_t open_ = 0;
    uint64_t nextId_ = 1;
    std::map<uint64_t, std::weak_ptr<Connection>> connections_;
};

// One admitted connection's place, given back when the last holder lets go.
class ConnectionSlot {
public:
    explicit ConnectionSlot(std::shared_ptr<ServerState> state) : state_(std::move(state)) {}
    ~ConnectionSlot() { state_->release(); }
    ConnectionSlot(const ConnectionSlot&) = delete;
    ConnectionSlot& operator=(const ConnectionSlot&) = delete;
    ServerState& state() { return *state_; }
    const std::shared_ptr<ServerState>& shared() const { return state_; }

private:
    std::shared_ptr<ServerState> state_;
};

}  // namespace backend
