#include "platform/backend/server/ServerState.h"

#include <chrono>
#include <vector>

namespace backend {

ServerState::Admission ServerState::admit(const std::string& address) {
    std::lock_guard lock(mutex_);
    if (stopping_ || open_ >= options_.maxConnections) return Admission::full;
    auto& fromAddress = openByAddress_[address];
    if (fromAddress >= options_.maxConnectionsPerAddress) {
        if (fromAddress == 0) openByAddress_.erase(address);
        return Admission::addressFull;
    }
    ++fromAddress;
    ++open_;
    return Admission::admitted;
}

void ServerState::release(const std::string& address) {
    std::lock_guard lock(mutex_);
    if (auto it = openByAddress_.find(address); it != openByAddress_.end() && --it->second == 0)
        openByAddress_.erase(it);
    if (open_ > 0) --open_;
    if (open_ == 0) allClosed_.notify_all();
}

size_t ServerState::open() const {
    std::lock_guard lock(mutex_);
    return open_;
}

size_t ServerState::openFrom(const std::string& address) const {
    std::lock_guard lock(mutex_);
    auto it = openByAddress_.find(address);
    return it == openByAddress_.end() ? 0 : it->second;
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
    return allClosed_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return open_ == 0; });
}

}  // namespace backend
