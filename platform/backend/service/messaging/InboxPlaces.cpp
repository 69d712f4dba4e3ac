/*
 * Merges places by maximum under one mutex and moves them out on a take, so a caller whose write
 * fails has to return them through putBack.
 */
#include "platform/backend/service/messaging/InboxPlaces.h"

#include <algorithm>

namespace backend {

void InboxPlaces::note(const std::string& clientId, const std::string& installationId, int64_t upTo) {
    std::lock_guard lock(mutex_);
    auto [it, added] = places_.try_emplace(Key(clientId, installationId), upTo);
    // A smaller number arriving late changes nothing: 7 noted after 9 leaves 9.
    if (!added) it->second = std::max(it->second, upTo);
}

InboxPlaces::Places InboxPlaces::take(const std::string& clientId) {
    Places taken;
    std::lock_guard lock(mutex_);
    // Keys sort by user first, so one user's entries are adjacent and the loop ends at the next
    // user.
    auto it = places_.lower_bound(Key(clientId, std::string()));
    while (it != places_.end() && it->first.first == clientId) {
        taken.insert(*it);
        it = places_.erase(it);
    }
    return taken;
}

InboxPlaces::Places InboxPlaces::takeAll() {
    Places taken;
    std::lock_guard lock(mutex_);
    taken.swap(places_);
    return taken;
}

void InboxPlaces::putBack(const Places& places) {
    std::lock_guard lock(mutex_);
    for (const auto& [key, upTo] : places) {
        auto [it, added] = places_.try_emplace(key, upTo);
        // With 7 taken and 9 noted meanwhile, 9 survives.
        if (!added) it->second = std::max(it->second, upTo);
    }
}

}  // namespace backend
