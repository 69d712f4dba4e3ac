#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

#include "platform/foundation/Error.h"

namespace fnd {
class Settings;
}

namespace backend {

// How much memory answers may hold: one answer (its records, those it includes and its text,
// each counted as the bytes of its JSON text) and all answers being made or written at once
// together; answers past a sixteenth of a quarter of that budget (4 MB by default) share only
// three quarters of it, the last quarter is kept for small ones. A feed page of posts with thousands of likes and comments stays far below one.
struct AnswerLimits {
    size_t maxAnswerBytes = size_t(64) << 20;
    size_t maxInFlightBytes = size_t(256) << 20;

    // "backend_max_answer_bytes", "backend_max_answers_in_flight_bytes"; absent or bad ones
    // keep the defaults.
    static AnswerLimits fromSettings(const fnd::Settings& settings);
};

class AnswerBudget;

// What one answer holds of the budget, given back when it goes (with the answer that carries
// it, after its text was written). Grows as the answer's records are read; a growth past
// either limit is refused, and the reservation then stays refused.
class AnswerReservation {
public:
    AnswerReservation() = default;  // holds nothing and refuses nothing
    AnswerReservation(AnswerReservation&& other) noexcept;
    AnswerReservation& operator=(AnswerReservation&& other) noexcept;
    AnswerReservation(const AnswerReservation&) = delete;
    AnswerReservation& operator=(const AnswerReservation&) = delete;
    ~AnswerReservation();

    // Whether `bytes` more fit; nothing is added when they do not.
    bool add(size_t bytes);
    bool refused() const { return refusal_ != Refusal::none; }
    // Why (an error with kObjectTooLarge); nothing while not refused.
    fnd::MaybeError error() const;
    size_t held() const { return held_; }

private:
    friend class AnswerBudget;
    struct Pool;
    enum class Refusal { none, answer, inFlight };
    explicit AnswerReservation(std::shared_ptr<Pool> pool) : pool_(std::move(pool)) {}
    void release();
    std::shared_ptr<Pool> pool_;
    size_t held_ = 0;
    Refusal refusal_ = Refusal::none;
};

// One per service, shared by every worker and reader: reservations may outlive the service
// (an answer still being written), so what they count lives as long as the last of them.
class AnswerBudget {
public:
    explicit AnswerBudget(AnswerLimits limits);
    AnswerReservation open() const;
    // The bytes all reservations hold now.
    size_t inFlight() const;
    const AnswerLimits& limits() const;

private:
    std::shared_ptr<AnswerReservation::Pool> pool_;
};

struct AnswerReservation::Pool {
    explicit Pool(AnswerLimits l) : limits(l) {}
    const AnswerLimits limits;
    std::atomic<size_t> inFlight{0};
};

}  // namespace backend
