#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <memory>
#include <mutex>

#include "platform/backend/protocol/Message.h"
#include "platform/backend/server/BodiesBudget.h"
#include "platform/backend/server/ServerOptions.h"
#include "platform/backend/server/WorkerPool.h"

namespace backend {

class Service;

// A connection the server can ask to finish (when it stops), or to give its place up.
class Connection {
public:
    virtual ~Connection() = default;
    // Ends the connection once what it is doing is done; any thread.
    virtual void shutdown() = 0;
    // Its place went to a newcomer while it waited idle: it ends now; any thread.
    virtual void evict() = 0;
};

// What the listener and every connection share: the service, the options, the workers, the
// open connections (counted against the caps, listed for the shutdown), the request bodies in
// memory and the stopping flag. Requests and push lines have places of their own.
//
// Places are counted per client prefix (AddressPrefix). When a pool is full, a newcomer takes
// the place of the oldest idle holder of the prefix holding most: a connection waiting for its
// request's header (a request place), a line without a user (a push line's). So whoever holds
// places and sends nothing gives them up first, and a phone's request or line finds one.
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
    // A push line takes a place of lines without a user (few per prefix, a small part of the
    // pool); once its installation has a user it is owned and moves to one of the many a
    // prefix may hold.
    enum class Place { request, pushLine, ownedPushLine };
    struct Admitted {
        Admission admission = Admission::full;
        uint64_t place = 0;  // the place's number, while admitted
    };
    // A place for one more connection (or push line) from `prefix`, unless a cap is reached;
    // an idle holder may be evicted for it.
    Admitted admit(const std::string& prefix, Place place = Place::request);
    // Gives a place back; nothing when it went to a newcomer already.
    void release(uint64_t place);
    // The connection holding `place`: told when a newcomer takes it (see setIdle).
    void attach(uint64_t place, std::weak_ptr<Connection> connection);
    // An idle holder may be evicted: a request place while it waits for a request's header; a
    // line without a user while it has one.
    void setIdle(uint64_t place, bool idle);
    // Moves a push line to an owned place, unless its prefix holds its most.
    Admission own(uint64_t place);
    // One line per installation: `line` becomes the installation's; the line it replaces, to be
    // closed by the caller, if there was one.
    std::shared_ptr<Connection> claimLine(const std::string& installationId, const std::shared_ptr<Connection>& line);
    void releaseLine(const std::string& installationId, const Connection* line);
    // Connections of both kinds.
    size_t open() const;
    size_t openFrom(const std::string& prefix) const;
    size_t pushLines() const;
    size_t userlessPushLines() const;

    // Runs on a worker once a line's hello was judged, before the line listens: a seam where
    // tests put what may happen in between (a sign-in).
    using HelloJudged = std::function<void(const std::string& installationId)>;
    void setHelloJudged(HelloJudged hook) {
        std::lock_guard lock(mutex_);
        helloJudged_ = std::move(hook);
    }
    HelloJudged helloJudged() const {
        std::lock_guard lock(mutex_);
        return helloJudged_;
    }

    // The request bodies being read or answered: one hold per request, of what has arrived of
    // it, held until its answer is made.
    BodiesBudget::Hold reserveBody(const std::string& prefix, size_t announced) const {
        return bodies_.open(prefix, announced);
    }
    size_t bodyBytesInFlight() const { return bodies_.inFlight(); }

    // Listed connections hear shutdown() when the server stops.
    uint64_t enlist(std::weak_ptr<Connection> connection);
    void delist(uint64_t id);

    // Stops taking work, asks every connection to finish and waits for them (at most
    // `seconds`); true when all finished in time.
    bool drain(double seconds);

private:
    // One pool's holders by prefix, and the prefixes with idle holders by weight: most places
    // first, then the oldest idle holder.
    struct PrefixPlaces {
        size_t count = 0;
        std::set<std::pair<uint64_t, uint64_t>> idle;  // (since, place)
    };
    using Weight = std::tuple<size_t, uint64_t, std::string>;  // (count, ~oldest idle, prefix)
    struct Pool {
        size_t open = 0;
        std::unordered_map<std::string, PrefixPlaces> byPrefix;
        std::set<Weight> heaviest;
    };
    struct Holder {
        std::string prefix;
        Place place;
        std::weak_ptr<Connection> connection;
        uint64_t idleSince = 0;  // 0: busy
    };
    Pool& poolOf(Place place) { return place == Place::request ? requests_ : userless_; }
    // Changes a prefix's places in a pool, its weight following.
    void leave(Pool& pool, const std::string& prefix, uint64_t place, const Holder& holder);
    void reweigh(Pool& pool, const std::string& prefix, const std::function<void(PrefixPlaces&)>& change);
    // Takes the place of the oldest idle holder of the heaviest prefix; who held it, to be told.
    bool evictFrom(Pool& pool, std::shared_ptr<Connection>& evicted);
    void dropHolder(std::unordered_map<uint64_t, Holder>::iterator it);

    std::shared_ptr<Service> service_;
    ServerOptions options_;
    OperatorHandler operatorHandler_;
    std::shared_ptr<WorkerPool> workers_;
    BodiesBudget bodies_;
    HelloJudged helloJudged_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::condition_variable allClosed_;
    Pool requests_, userless_;
    size_t ownedLines_ = 0;
    std::unordered_map<std::string, size_t> ownedLinesByPrefix_;
    std::unordered_map<uint64_t, Holder> holders_;
    uint64_t nextPlace_ = 1;
    uint64_t idleClock_ = 1;
    std::map<std::string, std::weak_ptr<Connection>> lineOfInstallation_;
    uint64_t nextId_ = 1;
    std::map<uint64_t, std::weak_ptr<Connection>> connections_;
};

// One admitted connection's place, given back when the last holder lets go (or earlier).
class ConnectionSlot {
public:
    ConnectionSlot(std::shared_ptr<ServerState> state, std::string prefix, uint64_t place,
                   ServerState::Place kind = ServerState::Place::request)
        : state_(std::move(state)), prefix_(std::move(prefix)), place_(place), kind_(kind) {}
    ~ConnectionSlot() { release(); }
    ConnectionSlot(const ConnectionSlot&) = delete;
    ConnectionSlot& operator=(const ConnectionSlot&) = delete;
    ServerState& state() { return *state_; }
    const std::shared_ptr<ServerState>& shared() const { return state_; }
    // The client's prefix: what every bound per address counts it by.
    const std::string& address() const { return prefix_; }
    void attach(std::weak_ptr<Connection> connection) {
        if (place_) state_->attach(place_, std::move(connection));
    }
    void setIdle(bool idle) {
        if (place_) state_->setIdle(place_, idle);
    }
    // Gives the place back now (a connection that is ending).
    void release() {
        if (place_) state_->release(std::exchange(place_, 0));
    }
    // A push line whose installation has a user: see ServerState::own. True once owned.
    bool own() {
        if (kind_ == ServerState::Place::ownedPushLine) return true;
        if (kind_ != ServerState::Place::pushLine || !place_ || state_->own(place_) != ServerState::Admission::admitted)
            return false;
        kind_ = ServerState::Place::ownedPushLine;
        return true;
    }

private:
    std::shared_ptr<ServerState> state_;
    std::string prefix_;
    uint64_t place_;
    ServerState::Place kind_;
};

}  // namespace backend
