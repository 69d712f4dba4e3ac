#include "platform/backend/server/ServerState.h"

#include <chrono>
#include <vector>

namespace backend {

bool ServerState::admit() {
    std::lock_guard lock(mutex_);
    if (stopping_ || open_ >= options_.maxConnections) return false;
    ++open_;
    return true;
}

void ServerState::release() {
    std::lock_guard lock(mutex_);
    if (open_ > 0) --open_;
    if (open_ == 0) allClosed_.notify_all();
}

size_t ServerState::open() const {
    std::lock_guard lock(mutex_);
    return open_;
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
