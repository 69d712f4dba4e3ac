#include "platform/backend/server/ServerState.h"

#include <chrono>
#include <vector>

namespace backend {

ServerState::Admission ServerState::admit(const std::string& address, Place place) {
    std::lock_guard lock(mutex_);
    const bool push = place != Place::request;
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
    Places& places = place == Place::request ? requests_ : pushLines_;
    auto& byAddress = place == Place::ownedPushLine ? ownedLinesByAddress_ : places.byAddress;
    if (auto it = byAddress.find(address); it != byAddress.end() && --it->second == 0) byAddress.erase(it);
    if (places.open > 0) --places.open;
    if (requests_.open + pushLines_.open == 0) allClosed_.notify_all();
}

ServerState::Admission ServerState::own(const std::string& address) {
    std::lock_guard lock(mutex_);
    auto& owned = ownedLinesByAddress_[address];
    if (owned >= options_.maxSignedInPushLinesPerAddress) {
        if (owned == 0) ownedLinesByAddress_.erase(address);
        return Admission::addressFull;
    }
    ++owned;
    if (auto it = pushLines_.byAddress.find(address); it != pushLines_.byAddress.end() && --it->second == 0)
        pushLines_.byAddress.erase(it);
    return Admission::admitted;
}

std::shared_ptr<Connection> ServerState::claimLine(const std::string& installationId,
                                                   const std::shared_ptr<Connection>& line) {
    std::lock_guard lock(mutex_);
    auto& held = lineOfInstallation_[installationId];
    auto replaced = held.lock();
    held = line;
    return replaced == line ? nullptr : replaced;
}

void ServerState::releaseLine(const std::string& installationId, const Connection* line) {
    std::lock_guard lock(mutex_);
    auto it = lineOfInstallation_.find(installationId);
    if (it == lineOfInstallation_.end()) return;
    auto held = it->second.lock();
    if (!held || held.get() == line) lineOfInstallation_.erase(it);
}

size_t ServerState::open() const {
    std::lock_guard lock(mutex_);
    return requests_.open + pushLines_.open;
}

size_t ServerState::openFrom(const std::string& address) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto* byAddress : {&requests_.byAddress, &pushLines_.byAddress, &ownedLinesByAddress_})
        if (auto it = byAddress->find(address); it != byAddress->end()) n += it->second;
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
