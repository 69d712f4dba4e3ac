#pragma once

#include <algorithm>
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
#include "platform/backend/server/BodiesBudget.h"
#include "platform/backend/server/ServerOptions.h"
#include "platform/backend/server/WorkerPool.h"

namespace backend {

class Service;

// A connection the server can ask to finish (when it stops).
class Connection {
public:
    virtual ~Connection() = default;
    // Ends the connection once what it is doing is done; any thread.
    virtual void shutdown() = 0;
};

// What the listener and every connection share: the service, the options, the workers, the
// open connections (counted against the caps, listed for the shutdown), the request bodies in
// memory and the stopping flag. Requests and push lines have places of their own.
class ServerState {
public:
    // Runs an operator's command line on the server: {"exit", "out", "err"}.
    using OperatorHandler = std::function<Json(const std::vector<std::string>& args)>;

    ServerState(std::shared_ptr<Service> service, ServerOptions options, OperatorHandler operatorHandler,
                std::shared_ptr<WorkerPool> workers)
        : service_(std::move(service)),
          options_(std::move(options)),
          operatorHandler_(std::move(operatorHandler)),
          workers_(std::move(workers)),
          bodies_(BodiesBudget::Limits{options_.maxBodiesInFlightBytes,
                                       std::max(options_.maxBodiesPerAddressBytes, options_.maxBodyBytes),
                                       options_.maxBodiesInFlightBytes / 4 / 64}) {}
    const OperatorHandler& operatorHandler() const { return operatorHandler_; }

    Service& service() { return *service_; }
    const ServerOptions& options() const { return options_; }
    bool stopping() const { return stopping_.load(); }

    // Runs service work off the I/O threads; false when the server is stopping (nothing runs).
    bool work(std::function<void()> job) { return workers_->post(std::move(job)); }

    enum class Admission { admitted, full, addressFull };
    // A push line takes a place of lines without a user (few per address); once its
    // installation has a user it is owned and moves to one of the many an address may hold.
    enum class Place { request, pushLine, ownedPushLine };
    // A place for one more connection (or push line) from `address`, unless a cap is reached.
    Admission admit(const std::string& address, Place place = Place::request);
    void release(const std::string& address, Place place = Place::request);
    // Moves one of `address`'s push lines to an owned place, unless the address holds its most.
    Admission own(const std::string& address);
    // One line per installation: `line` becomes the installation's; the line it replaces, to be
    // closed by the caller, if there was one.
    std::shared_ptr<Connection> claimLine(const std::string& installationId, const std::shared_ptr<Connection>& line);
    void releaseLine(const std::string& installationId, const Connection* line);
    // Connections of both kinds.
    size_t open() const;
    size_t openFrom(const std::string& address) const;
    size_t pushLines() const;

    // The request bodies being read or answered: one hold per request, of what has arrived of
    // it, held until its answer is made.
    BodiesBudget::Hold reserveBody(const std::string& address, size_t announced) const {
        return bodies_.open(address, announced);
    }
    size_t bodyBytesInFlight() const { return bodies_.inFlight(); }
    size_t bodyBytesFrom(const std::string& address) const { return bodies_.heldBy(address); }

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
    std::shared_ptr<WorkerPool> workers_;
    BodiesBudget bodies_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::condition_variable allClosed_;
    struct Places {
        size_t open = 0;
        std::map<std::string, size_t> byAddress;
    };
    Places requests_, pushLines_;  // pushLines_.byAddress: the lines without a user
    std::map<std::string, size_t> ownedLinesByAddress_;
    std::map<std::string, std::weak_ptr<Connection>> lineOfInstallation_;
    uint64_t nextId_ = 1;
    std::map<uint64_t, std::weak_ptr<Connection>> connections_;
};

// One admitted connection's place, given back when the last holder lets go.
class ConnectionSlot {
public:
    ConnectionSlot(std::shared_ptr<ServerState> state, std::string address,
                   ServerState::Place place = ServerState::Place::request)
        : state_(std::move(state)), address_(std::move(address)), place_(place) {}
    ~ConnectionSlot() { state_->release(address_, place_); }
    ConnectionSlot(const ConnectionSlot&) = delete;
    ConnectionSlot& operator=(const ConnectionSlot&) = delete;
    ServerState& state() { return *state_; }
    const std::shared_ptr<ServerState>& shared() const { return state_; }
    const std::string& address() const { return address_; }
    // A push line whose installation has a user: see ServerState::own. True once owned.
    bool own() {
        if (place_ == ServerState::Place::ownedPushLine) return true;
        if (place_ != ServerState::Place::pushLine || state_->own(address_) != ServerState::Admission::admitted)
            return false;
        place_ = ServerState::Place::ownedPushLine;
        return true;
    }

private:
    std::shared_ptr<ServerState> state_;
    std::string address_;
    ServerState::Place place_;
};

}  // namespace backend
