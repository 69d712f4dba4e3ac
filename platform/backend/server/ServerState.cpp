#include "platform/backend/server/ServerState.h"

#include <chrono>
#include <vector>

namespace backend {

ServerState::Admission ServerState::admit(const std::string& address, Place place) {
    std::lock_guard lock(mutex_);
    const bool push = place == Place::pushLine;
    Places& places = push ? pushLines_ : requests_;
    if (stopping_ || places.open >= (push ? options_.maxPushLines : options_.maxConnections)) return Admission::full;
    auto& fromAddress = places.byAddress[address];
    if (fromAddress >= (push ? options_.maxPushLinesPerAddress : options_.maxConnectionsPerAddress)) {
        if (fromAddress == 0) places.byAddress.erase(address);
        return Admission::addressFull;
    }
    ++fromAddress;
    ++places.open;
    return Admission::admitted;
}

void ServerState::release(const std::string& address, Place place) {
    std::lock_guard lock(mutex_);
    Places& places = place == Place::pushLine ? pushLines_ : requests_;
    if (auto it = places.byAddress.find(address); it != places.byAddress.end() && --it->second == 0)
        places.byAddress.erase(it);
    if (places.open > 0) --places.open;
    if (requests_.open + pushLines_.open == 0) allClosed_.notify_all();
}

size_t ServerState::open() const {
    std::lock_guard lock(mutex_);
    return requests_.open + pushLines_.open;
}

size_t ServerState::openFrom(const std::string& address) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const Places* places : {&requests_, &pushLines_})
        if (auto it = places->byAddress.find(address); it != places->byAddress.end()) n += it->second;
    return n;
}

size_t ServerState::pushLines() const {
    std::lock_guard lock(mutex_);
    return pushLines_.open;
}

uint64_t ServerState::enlist(std::weak_ptr<Connection> connection) {
    std::lock_guard lock(mutex_);
    uint64_t id = nextId_++;
    connections_[id] = std::move(connection);
    return id;
}

void ServerState::delist(uint64_t id) {
    std::lock_guard lock(mutex_);
    connections_.erase(id);
}

bool ServerState::drain(double seconds) {
    std::vector<std::shared_ptr<Connection>> live;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (auto& [id, weak] : connections_)
            if (auto c = weak.lock()) live.push_back(std::move(c));
    }
    for (auto& c : live) c->shutdown();
    live.clear();
    std::unique_lock lock(mutex_);
    return allClosed_.wait_for(lock, std::chrono::duration<double>(seconds),
                               [this] { return requests_.open + pushLines_.open == 0; });
}

}  // namespace backend
