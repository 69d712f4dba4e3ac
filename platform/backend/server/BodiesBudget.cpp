/*
 * Counts the bytes of request bodies in one pool, as a whole and per address. open() gives an
 * empty hold, growTo() raises it as the body arrives, and its end gives the bytes back. Holds
 * share ownership of the pool, so one may outlive the budget.
 */
#include "platform/backend/server/BodiesBudget.h"

namespace backend {

BodiesBudget::Hold::Hold(Hold&& other) noexcept
    : pool_(std::move(other.pool_)), address_(std::move(other.address_)), small_(other.small_), held_(other.held_) {
    // The count goes along with the pool, so the same bytes are not given back twice.
    other.held_ = 0;
}

BodiesBudget::Hold& BodiesBudget::Hold::operator=(Hold&& other) noexcept {
    if (this != &other) {
        release();
        pool_ = std::move(other.pool_);
        address_ = std::move(other.address_);
        small_ = other.small_;
        held_ = other.held_;
        other.held_ = 0;
    }
    return *this;
}

BodiesBudget::Hold::~Hold() { release(); }

void BodiesBudget::Hold::release() {
    if (!pool_ || held_ == 0) return;
    std::lock_guard lock(pool_->mutex);
    pool_->inFlight -= held_;
    // Erased at zero, so the map keeps no address without bytes in flight.
    if (auto it = pool_->byAddress.find(address_); it != pool_->byAddress.end() && (it->second -= held_) == 0)
        pool_->byAddress.erase(it);
    held_ = 0;
}

bool BodiesBudget::Hold::growTo(size_t bytes) {
    if (!pool_) return true;
    if (bytes <= held_) return true;
    const size_t more = bytes - held_;
    const auto& limits = pool_->limits;
    // A big body leaves a quarter of the whole to the small ones.
    const size_t ceiling = small_ ? limits.total : limits.total - limits.total / 4;
    std::lock_guard lock(pool_->mutex);
    size_t& fromAddress = pool_->byAddress[address_];
    // Clamped because small bodies may fill the pool past a big body's ceiling. By default that is
    // 96 of 128 MiB: with 100 in flight, 96 - 96 leaves 0 and a big body is refused.
    if (more > ceiling - std::min(ceiling, pool_->inFlight) || more > limits.perAddress - std::min(limits.perAddress, fromAddress)) {
        if (fromAddress == 0) pool_->byAddress.erase(address_);
        return false;
    }
    fromAddress += more;
    pool_->inFlight += more;
    held_ = bytes;
    return true;
}

BodiesBudget::BodiesBudget(Limits limits) : pool_(std::make_shared<Hold::Pool>(limits)) {}

BodiesBudget::Hold BodiesBudget::open(const std::string& address, size_t announced) const {
    return Hold(pool_, address, announced <= pool_->limits.smallBytes);
}

size_t BodiesBudget::inFlight() const {
    std::lock_guard lock(pool_->mutex);
    return pool_->inFlight;
}

}  // namespace backend
