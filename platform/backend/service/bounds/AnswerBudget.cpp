/*
 * Limits the bytes of answers held in memory at once: per answer, per client prefix and over all
 * answers together. A reservation grows through add(), which charges the prefix's counter first
 * and the shared pool second, and gives everything back on release() or destruction. When the pool
 * has no room, the refused size is noted in the answer's turn; awaitTurn() then queues for that
 * many bytes and leaves them in the turn as a grant. The next open() with that turn starts from
 * the grant, and add() spends it as credit before taking more.
 */
#include "platform/backend/service/bounds/AnswerBudget.h"

#include <algorithm>
#include <string>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/Context.h"
#include "platform/backend/service/bounds/LimitSetting.h"
#include "platform/foundation/Settings.h"

namespace backend {

AnswerLimits AnswerLimits::fromSettings(const fnd::Settings& settings) {
    AnswerLimits l;
    l.maxAnswerBytes = limitSetting(settings, "backend_max_answer_bytes", l.maxAnswerBytes);
    l.maxInFlightBytes = limitSetting(settings, "backend_max_answers_in_flight_bytes", l.maxInFlightBytes);
    l.maxPerPrefixBytes = limitSetting(settings, "backend_max_answers_per_prefix_bytes", l.maxPerPrefixBytes);
    l.maxSmallAnswerBytes = limitSetting(settings, "backend_max_small_answer_bytes", l.maxSmallAnswerBytes);
    const double wait = settings.getDouble("backend_answer_wait_seconds", l.waitSeconds);
    // A wait outside 0 to 600 seconds is ignored and the default stays.
    if (wait >= 0 && wait <= 600) l.waitSeconds = wait;
    return l;
}

// `used` is the answer's whole size with these bytes included, not what it held before, and it
// picks the ceiling. With a budget of 400, an answer past the small size is refused once the total
// would pass 300, while a small one may still go up to 400.
bool AnswerReservation::Pool::take(size_t bytes, size_t used) {
    // A big answer leaves a quarter of the budget to the small ones, so a few clients reading
    // big answers slowly never hold up everyone's pages.
    const size_t ceiling =
        used <= limits.smallBytes() ? limits.maxInFlightBytes : limits.maxInFlightBytes - limits.maxInFlightBytes / 4;
    size_t now = inFlight.load();
    do {
        // Comparing with `ceiling - bytes` avoids a sum that could overflow, and the first test
        // keeps that subtraction from wrapping below zero.
        if (bytes > ceiling || now > ceiling - bytes) return false;
    } while (!inFlight.compare_exchange_weak(now, now + bytes));
    return true;
}

void AnswerReservation::Pool::give(size_t bytes) {
    // The bytes go back before `waiting` is read, while a waiter raises `waiting` before it tries
    // to take: either it finds the room or it is seen here. Locking the mutex keeps the
    // notification from falling between a waiter's failed test and its sleep.
    inFlight.fetch_sub(bytes);
    if (waiting.load() == 0) return;
    std::lock_guard lock(mutex);
    room.notify_all();
}

std::shared_ptr<AnswerReservation::PrefixHeld> AnswerReservation::Pool::prefix(const std::string& name) {
    std::lock_guard lock(mutex);
    // The table holds only weak references; the counter lives as long as some reservation shares
    // it, and a later call makes a new one at zero.
    auto& weak = prefixes[name];
    auto held = weak.lock();
    if (!held) {
        held = std::make_shared<PrefixHeld>(0);
        weak = held;
        // Prefixes that hold nothing are forgotten now and then, so the table stays as large as
        // the answers in flight.
        if (prefixes.size() > 1024 && prefixes.size() % 1024 == 0)
            std::erase_if(prefixes, [](const auto& entry) { return entry.second.expired(); });
    }
    return held;
}

AnswerReservation::AnswerReservation(std::shared_ptr<Pool> pool, std::shared_ptr<PrefixHeld> prefix,
                                     std::shared_ptr<AnswerTurn> turn)
    : pool_(std::move(pool)), prefix_(std::move(prefix)), turn_(std::move(turn)) {}

// The source's byte counts become zero, so its destructor gives nothing back and the bytes are
// returned once.
AnswerReservation::AnswerReservation(AnswerReservation&& other) noexcept
    : pool_(std::move(other.pool_)),
      prefix_(std::move(other.prefix_)),
      turn_(std::move(other.turn_)),
      held_(std::exchange(other.held_, 0)),
      credit_(std::exchange(other.credit_, 0)),
      refusal_(other.refusal_) {}

AnswerReservation& AnswerReservation::operator=(AnswerReservation&& other) noexcept {
    if (this != &other) {
        // What this one held goes back first, since its counts are about to be overwritten.
        release();
        pool_ = std::move(other.pool_);
        prefix_ = std::move(other.prefix_);
        turn_ = std::move(other.turn_);
        held_ = std::exchange(other.held_, 0);
        credit_ = std::exchange(other.credit_, 0);
        refusal_ = other.refusal_;
    }
    return *this;
}

AnswerReservation::~AnswerReservation() { release(); }

// Unspent credit is part of held_, so it goes back with the rest. Zeroing the counts makes a
// second call harmless.
void AnswerReservation::release() {
    if (pool_ && held_) {
        if (prefix_) prefix_->fetch_sub(held_);
        pool_->give(held_);
    }
    held_ = 0;
    credit_ = 0;
}

bool AnswerReservation::add(size_t bytes) {
    if (refused()) return false;
    // A reservation without a pool is unlimited and counts nothing.
    if (!pool_ || bytes == 0) return true;
    const auto& limits = pool_->limits;
    // Credit is already charged to the pool but not yet used by the answer. After a grant of 100,
    // add(30) sees 0 used, takes all 30 from credit and leaves held_ at 100 and credit_ at 70.
    const size_t used = held_ - credit_;
    if (bytes > limits.maxAnswerBytes || used > limits.maxAnswerBytes - bytes) {
        refusal_ = Refusal::answer;
        return false;
    }
    const size_t fromCredit = std::min(credit_, bytes);
    const size_t more = bytes - fromCredit;
    if (more > 0) {
        // A prefix holds at most its share of all answers, past one answer that is all it holds.
        if (prefix_) {
            size_t now = prefix_->load();
            do {
                // When the prefix's total equals this reservation's own bytes, no other answer is
                // charged to it and the share is not applied. With a share of 100, a lone answer
                // holding 90 may add 30; a second answer asking for 5 is then refused until enough
                // is given back.
                if (now != held_ && (more > limits.maxPerPrefixBytes || now > limits.maxPerPrefixBytes - more)) {
                    refusal_ = Refusal::prefix;
                    return false;
                }
            } while (!prefix_->compare_exchange_weak(now, now + more));
        }
        // Taken only if all answers together stay within theirs: no answer ever pushes past it.
        if (!pool_->take(more, used + bytes)) {
            // The prefix was charged before the pool was asked, so that charge is undone.
            if (prefix_) prefix_->fetch_sub(more);
            refusal_ = Refusal::inFlight;
            // Notes the whole size reached, not just the missing part, because the answer starts
            // again from a new reservation after the wait.
            if (turn_) turn_->wanted_ = used + bytes;
            return false;
        }
        held_ += more;
    }
    credit_ -= fromCredit;
    return true;
}

// The three refusals share one error code; the text tells a request that must be made smaller from
// one that can simply be repeated.
fnd::MaybeError AnswerReservation::error() const {
    if (refusal_ == Refusal::answer)
        return fnd::Error(errc::kObjectTooLarge, kBackendErrorDomain,
                          "the answer would pass " + std::to_string(pool_->limits.maxAnswerBytes) +
                              " bytes: ask for fewer records or fewer includes");
    if (refusal_ == Refusal::prefix)
        return fnd::Error(errc::kObjectTooLarge, kBackendErrorDomain,
                          "this address holds as many answers as it may at once: try again shortly");
    if (refusal_ == Refusal::inFlight)
        return fnd::Error(errc::kObjectTooLarge, kBackendErrorDomain,
                          "the service holds as many answers as it may at once: try again shortly");
    return std::nullopt;
}

AnswerBudget::AnswerBudget(AnswerLimits limits) : pool_(std::make_shared<AnswerReservation::Pool>(limits)) {}

AnswerReservation AnswerBudget::open() const { return AnswerReservation(pool_, nullptr, nullptr); }

AnswerReservation AnswerBudget::open(const std::string& prefix) const {
    return AnswerReservation(pool_, prefix.empty() ? nullptr : pool_->prefix(prefix), nullptr);
}

AnswerReservation AnswerBudget::open(const Context& context) const {
    return context.answerTurn ? open(context.answerTurn) : open(context.clientAddress);
}

AnswerReservation AnswerBudget::open(const std::shared_ptr<AnswerTurn>& turn) const {
    // Moving the grant out leaves its pool null, so a second open() on the same turn starts with
    // nothing instead of spending the grant twice.
    AnswerReservation reservation = turn->granted_.pool_ ? std::move(turn->granted_) : open(turn->prefix());
    reservation.turn_ = turn;
    // Clears an earlier refusal, so that awaitTurn() waits only for one met by this reservation.
    turn->wanted_ = 0;
    return reservation;
}

// Returns true once the bytes are reserved in the turn, and false when the deadline passes or
// there is nothing to wait for: the last refusal was not for lack of room in the pool, or the size
// is more than one answer may have.
bool AnswerBudget::awaitTurn(AnswerTurn& turn, std::chrono::steady_clock::time_point deadline) const {
    auto& pool = *pool_;
    const size_t wanted = std::exchange(turn.wanted_, 0);
    if (wanted == 0 || wanted > pool.limits.maxAnswerBytes) return false;
    // An unspent grant goes back first, or the turn could wait for bytes it holds itself.
    turn.granted_ = AnswerReservation();
    // Looked up before the lock below, because prefix() locks the same mutex.
    auto prefix = turn.prefix().empty() ? nullptr : pool.prefix(turn.prefix());
    bool got = false;
    {
        std::unique_lock lock(pool.mutex);
        const uint64_t ticket = pool.nextTicket++;
        pool.queue.push_back(ticket);
        ++pool.waiting;
        // First come, first served: only the oldest waiter takes what is given back.
        got = pool.room.wait_until(lock, deadline, [&] { return pool.queue.front() == ticket && pool.take(wanted, wanted); });
        pool.queue.erase(std::find(pool.queue.begin(), pool.queue.end(), ticket));
        --pool.waiting;
        // Needed after a timeout too: the next waiter may have been asleep only because it was not
        // at the front.
        pool.room.notify_all();
    }
    if (!got) return false;
    // Charged here as well, since release() subtracts held_ from both the prefix and the pool.
    if (prefix) prefix->fetch_add(wanted);
    turn.granted_ = AnswerReservation(pool_, std::move(prefix), nullptr);
    turn.granted_.held_ = wanted;
    turn.granted_.credit_ = wanted;
    return true;
}

size_t AnswerBudget::inFlight() const { return pool_->inFlight.load(); }

size_t AnswerBudget::waiting() const { return pool_->waiting.load(); }

// Looks the name up without adding it, so asking about an unknown prefix does not grow the table.
size_t AnswerBudget::heldBy(const std::string& prefix) const {
    std::lock_guard lock(pool_->mutex);
    auto it = pool_->prefixes.find(prefix);
    auto held = it == pool_->prefixes.end() ? nullptr : it->second.lock();
    return held ? held->load() : 0;
}

const AnswerLimits& AnswerBudget::limits() const { return pool_->limits; }

}  // namespace backend
