#include "platform/backend/service/messaging/InboxPlaces.h"

#include <algorithm>

namespace backend {

void InboxPlaces::note(const std::string& clientId, int64_t upTo) {
    std::lock_guard lock(mutex_);
    auto [it, added] = places_.try_emplace(clientId, upTo);
    if (!added) it->second = std::max(it->second, upTo);
}

std::optional<int64_t> InboxPlaces::take(const std::string& clientId) {
    std::lock_guard lock(mutex_);
    auto it = places_.find(clientId);
    if (it == places_.end()) return std::nullopt;
    const int64_t upTo = it->second;
    places_.erase(it);
    return upTo;
}

InboxPlaces::Places InboxPlaces::takeAll() {
    Places taken;
    std::lock_guard lock(mutex_);
    taken.swap(places_);
    return taken;
}

}  // namespace backend
