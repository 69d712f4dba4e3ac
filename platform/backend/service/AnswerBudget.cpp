/*
 * Counts the bytes answers hold against a limit for one answer and a limit for all of them
 * together. AnswerBudget::open() hands out a reservation tied to the shared pool, add() grows it,
 * and destroying or overwriting it gives the bytes back. The pool's total is atomic, but a
 * reservation's own fields are not, so one reservation must not be used by two threads at once.
 */
#include "platform/backend/service/AnswerBudget.h"

#include <string>

#include "platform/backend/sdk/ErrorCodes.h"
#include "platform/backend/service/LimitSetting.h"

namespace backend {

AnswerLimits AnswerLimits::fromSettings(const fnd::Settings& settings) {
    AnswerLimits l;
    l.maxAnswerBytes = limitSetting(settings, "backend_max_answer_bytes", l.maxAnswerBytes);
    l.maxInFlightBytes = limitSetting(settings, "backend_max_answers_in_flight_bytes", l.maxInFlightBytes);
    return l;
}

AnswerReservation::AnswerReservation(AnswerReservation&& other) noexcept
    : pool_(std::move(other.pool_)), held_(other.held_), refusal_(other.refusal_) {
    // The source is left with no pool and nothing held, so its destructor gives nothing back and
    // the bytes stay counted once.
    other.held_ = 0;
}

AnswerReservation& AnswerReservation::operator=(AnswerReservation&& other) noexcept {
    if (this != &other) {
        // Must come before pool_ is replaced: the bytes held so far go back to the pool they were
        // taken from.
        release();
        pool_ = std::move(other.pool_);
        held_ = other.held_;
        refusal_ = other.refusal_;
        other.held_ = 0;
    }
    return *this;
}

AnswerReservation::~AnswerReservation() { release(); }

void AnswerReservation::release() {
    if (pool_ && held_) pool_->inFlight.fetch_sub(held_);
    held_ = 0;
}

bool AnswerReservation::add(size_t bytes) {
    if (refused()) return false;
    if (!pool_ || bytes == 0) return true;
    const auto& limits = pool_->limits;
    // Compared by subtraction so that held_ + bytes cannot overflow; the first test keeps the
    // subtraction itself from wrapping below zero.
    if (bytes > limits.maxAnswerBytes || held_ > limits.maxAnswerBytes - bytes) {
        refusal_ = Refusal::answer;
        return false;
    }
    // Taken only if all answers together stay within theirs: no answer ever pushes past it. A
    // big answer leaves a quarter of the budget to the small ones, so a few clients reading big
    // answers slowly never hold up everyone's pages.
    const size_t reserve = limits.maxInFlightBytes / 4;
    // With the default 256 MB the reserve is 64 MB and a sixteenth of it 4 MB. An answer growing
    // to 5 MB is admitted only while the total stays within 192 MB, one growing to 3 MB up to the
    // full 256 MB. The size after growth counts, so an answer can start small and meet the lower
    // ceiling later.
    const size_t ceiling = held_ + bytes > reserve / 16 ? limits.maxInFlightBytes - reserve : limits.maxInFlightBytes;
    size_t now = pool_->inFlight.load();
    do {
        if (bytes > ceiling || now > ceiling - bytes) {
            refusal_ = Refusal::inFlight;
            // A failed exchange puts the current total into `now`, so each retry tests the ceiling
            // against fresh numbers before adding.
            return false;
        }
    } while (!pool_->inFlight.compare_exchange_weak(now, now + bytes));
    held_ += bytes;
    return true;
}

fnd::MaybeError AnswerReservation::error() const {
    if (refusal_ == Refusal::answer)
        return fnd::Error(errc::kObjectTooLarge, kBackendErrorDomain,
                          "the answer would pass " + std::to_string(pool_->limits.maxAnswerBytes) +
                              " bytes: ask for fewer records or fewer includes");
    if (refusal_ == Refusal::inFlight)
        return fnd::Error(errc::kObjectTooLarge, kBackendErrorDomain,
                          "the service holds as many answers as it may at once: try again shortly");
    return std::nullopt;
}

AnswerBudget::AnswerBudget(AnswerLimits limits) : pool_(std::make_shared<AnswerReservation::Pool>(limits)) {}

AnswerReservation AnswerBudget::open() const { return AnswerReservation(pool_); }

size_t AnswerBudget::inFlight() const { return pool_->inFlight.load(); }

const AnswerLimits& AnswerBudget::limits() const { return pool_->limits; }

}  // namespace backend
