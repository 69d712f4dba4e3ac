/*
 * Counts connections against the caps, chooses whom to evict when a pool is full, and waits for
 * the places to empty at shutdown. admit() hands out a numbered place, setIdle() makes it
 * evictable or not, own() moves a push line out of the userless pool, and release() gives the
 * place back. One non-recursive mutex guards these books, so evict() and shutdown() are called on
 * connections only once it is unlocked. Each change to a pool's holders goes through reweigh(),
 * which keeps the eviction order in step with the counts.
 */
#include "platform/backend/server/ServerState.h"

#include <chrono>
#include <vector>

namespace backend {

ServerState::Admitted ServerState::admit(const std::string& prefix, Place place) {
    // Declared outside the locked block: if this turns out to be the last reference, the
    // connection is destroyed with the mutex free, and a ConnectionSlot it holds can call
    // release().
    std::shared_ptr<Connection> evicted;
    Admitted admitted;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return admitted;
        const bool push = place != Place::request;
        Pool& pool = push ? userless_ : requests_;
        auto it = pool.byPrefix.find(prefix);
        const size_t fromPrefix = it == pool.byPrefix.end() ? 0 : it->second.count;
        // Checked before the pool's cap, so a prefix at its own limit is refused and never evicts
        // anyone.
        if (fromPrefix >= (push ? options_.maxPushLinesPerAddress : options_.maxConnectionsPerAddress)) {
            admitted.admission = Admission::addressFull;
            return admitted;
        }
        const bool full = push ? userless_.open >= options_.maxUserlessPushLines ||
                                     userless_.open + ownedLines_ >= options_.maxPushLines
                               : requests_.open >= options_.maxConnections;
        // With nobody idle to evict, the answer stays at its default, Admission::full, as it does
        // when stopping.
        if (full && !evictFrom(pool, evicted)) return admitted;
        admitted.place = nextPlace_++;
        // A new holder starts busy (idleSince 0) and cannot be evicted until setIdle() marks it.
        holders_.emplace(admitted.place, Holder{prefix, push ? Place::pushLine : Place::request, {}, 0});
        reweigh(pool, prefix, [](PrefixPlaces& p) { ++p.count; });
        ++pool.open;
        admitted.admission = Admission::admitted;
    }
    // Its place is already gone from the books, so its own release() later finds nothing and
    // cannot free the newcomer's.
    if (evicted) evicted->evict();
    return admitted;
}

void ServerState::release(uint64_t place) {
    std::lock_guard lock(mutex_);
    auto it = holders_.find(place);
    if (it == holders_.end()) return;
    dropHolder(it);
    if (requests_.open + userless_.open + ownedLines_ == 0) allClosed_.notify_all();
}

void ServerState::attach(uint64_t place, std::weak_ptr<Connection> connection) {
    std::lock_guard lock(mutex_);
    if (auto it = holders_.find(place); it != holders_.end()) it->second.connection = std::move(connection);
}

void ServerState::setIdle(uint64_t place, bool idle) {
    std::lock_guard lock(mutex_);
    auto it = holders_.find(place);
    if (it == holders_.end()) return;
    Holder& holder = it->second;
    // Repeating the same state changes nothing, so a holder marked idle twice keeps its earlier
    // turn in the eviction order.
    if (holder.place == Place::ownedPushLine || idle == (holder.idleSince != 0)) return;
    // The clock is a counter, not a time: it gives each idle spell a unique, rising number,
    // starting at 1 because 0 means busy.
    const uint64_t since = idle ? idleClock_++ : holder.idleSince;
    reweigh(poolOf(holder.place), holder.prefix, [&](PrefixPlaces& p) {
        if (idle) p.idle.emplace(since, place);
        else p.idle.erase({since, place});
    });
    holder.idleSince = idle ? since : 0;
}

// The place must be a push line's, which ConnectionSlot::own checks: it is taken out of userless_
// without looking at its kind.
ServerState::Admission ServerState::own(uint64_t place) {
    std::lock_guard lock(mutex_);
    auto it = holders_.find(place);
    if (it == holders_.end()) return Admission::full;  // evicted meanwhile
    Holder& holder = it->second;
    if (holder.place == Place::ownedPushLine) return Admission::admitted;
    auto& owned = ownedLinesByPrefix_[holder.prefix];
    if (owned >= options_.maxSignedInPushLinesPerAddress) {
        if (owned == 0) ownedLinesByPrefix_.erase(holder.prefix);
        return Admission::addressFull;
    }
    ++owned;
    ++ownedLines_;
    // Must run before idleSince is cleared, since that number is part of the key to erase from the
    // idle set.
    leave(userless_, holder.prefix, place, holder);
    holder.place = Place::ownedPushLine;
    holder.idleSince = 0;
    return Admission::admitted;
}

void ServerState::reweigh(Pool& pool, const std::string& prefix, const std::function<void(PrefixPlaces&)>& change) {
    auto& places = pool.byPrefix[prefix];
    // The order is ascending and eviction takes the last entry, so the oldest idle number is
    // inverted: of two prefixes with 5 places each, idle since 4 and 9, ~4 is the larger and the
    // first one loses a place.
    auto weight = [&] { return Weight{places.count, ~places.idle.begin()->first, prefix}; };
    // The old weight has to go before the change, while it can still be computed; afterwards its
    // key would no longer match. A prefix without idle holders has no entry, however many places
    // it holds.
    if (!places.idle.empty()) pool.heaviest.erase(weight());
    change(places);
    if (!places.idle.empty()) pool.heaviest.insert(weight());
    if (places.count == 0) pool.byPrefix.erase(prefix);
}

void ServerState::leave(Pool& pool, const std::string& prefix, uint64_t place, const Holder& holder) {
    reweigh(pool, prefix, [&](PrefixPlaces& p) {
        --p.count;
        if (holder.idleSince) p.idle.erase({holder.idleSince, place});
    });
    --pool.open;
}

void ServerState::dropHolder(std::unordered_map<uint64_t, Holder>::iterator it) {
    const Holder& holder = it->second;
    if (holder.place == Place::ownedPushLine) {
        --ownedLines_;
        if (auto owned = ownedLinesByPrefix_.find(holder.prefix); owned != ownedLinesByPrefix_.end() && --owned->second == 0)
            ownedLinesByPrefix_.erase(owned);
    } else {
        leave(poolOf(holder.place), holder.prefix, it->first, holder);
    }
    // Erased last, because holder and the prefix passed to leave() refer into this entry.
    holders_.erase(it);
}

bool ServerState::evictFrom(Pool& pool, std::shared_ptr<Connection>& evicted) {
    if (pool.heaviest.empty()) return false;
    const std::string prefix = std::get<2>(*pool.heaviest.rbegin());
    // A prefix is listed in heaviest only while its idle set has entries, so begin() is valid
    // here.
    const uint64_t place = pool.byPrefix.at(prefix).idle.begin()->second;
    auto it = holders_.find(place);
    // Null if the connection is already gone or was never attached; the place is freed all the
    // same.
    evicted = it->second.connection.lock();
    dropHolder(it);
    return true;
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
    // A replaced line that ends late finds the newer line here and leaves it; an expired entry is
    // removed whoever asks.
    if (!held || held.get() == line) lineOfInstallation_.erase(it);
}

size_t ServerState::open() const {
    std::lock_guard lock(mutex_);
    return requests_.open + userless_.open + ownedLines_;
}

size_t ServerState::openFrom(const std::string& prefix) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const Pool* pool : {&requests_, &userless_})
        if (auto it = pool->byPrefix.find(prefix); it != pool->byPrefix.end()) n += it->second.count;
    if (auto it = ownedLinesByPrefix_.find(prefix); it != ownedLinesByPrefix_.end()) n += it->second;
    return n;
}

size_t ServerState::pushLines() const {
    std::lock_guard lock(mutex_);
    return userless_.open + ownedLines_;
}

size_t ServerState::userlessPushLines() const {
    std::lock_guard lock(mutex_);
    return userless_.open;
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
        // Set under the mutex, so once it is released admit() hands out no more places.
        stopping_ = true;
        for (auto& [id, weak] : connections_)
            if (auto c = weak.lock()) live.push_back(std::move(c));
    }
    for (auto& c : live) c->shutdown();
    // These references must go before the wait: a connection whose slot is given back on
    // destruction would otherwise stay counted until the time ran out.
    live.clear();
    std::unique_lock lock(mutex_);
    // The condition is tested before waiting, so with nothing open this returns true at once, even
    // for 0 seconds.
    return allClosed_.wait_for(lock, std::chrono::duration<double>(seconds),
                               [this] { return requests_.open + userless_.open + ownedLines_ == 0; });
}

}  // namespace backend
