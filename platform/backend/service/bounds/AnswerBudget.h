#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/foundation/Error.h"

namespace fnd {
class Settings;
}

namespace backend {

struct Context;

// How much memory answers may hold: one answer (its records, those it includes and its text,
// each counted as the bytes of its JSON text) and all answers being made or written at once
// together. Small answers (a feed page, a photo: 1 MB by default) may take all of it; larger
// ones share three quarters, the last quarter is kept for the small ones. One client prefix
// holds at most `maxPerPrefixBytes` (32 MB) of all answers together, past one answer of any
// allowed size on its own, so clients that read their answers slowly hold up only their own
// prefix's. A query that does not fit for want of room waits its turn for at most
// `waitSeconds` and is read again, rather than refused at once.
struct AnswerLimits {
    size_t maxAnswerBytes = size_t(64) << 20;
    size_t maxInFlightBytes = size_t(256) << 20;
    size_t maxPerPrefixBytes = size_t(32) << 20;
    // As long as a page made again would still be waited for by a phone's request.
    double waitSeconds = 5;

    // A small answer: at most this, and at most a 64th of the budget.
    size_t maxSmallAnswerBytes = size_t(1) << 20;

    size_t smallBytes() const { return std::min(maxSmallAnswerBytes, maxInFlightBytes / 64); }
    // "backend_max_answer_bytes", "backend_max_answers_in_flight_bytes",
    // "backend_max_answers_per_prefix_bytes", "backend_max_small_answer_bytes",
    // "backend_answer_wait_seconds"; absent or bad
    // ones keep the defaults.
    static AnswerLimits fromSettings(const fnd::Settings& settings);
};

class AnswerBudget;
class AnswerTurn;

// What one answer holds of the budget, given back when it goes (with the answer that carries
// it, after its text was written). Grows as the answer's records are read; a growth past
// a limit is refused, and the reservation then stays refused.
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
    using PrefixHeld = std::atomic<size_t>;
    enum class Refusal { none, answer, prefix, inFlight };
    AnswerReservation(std::shared_ptr<Pool> pool, std::shared_ptr<PrefixHeld> prefix, std::shared_ptr<AnswerTurn> turn);
    void release();
    std::shared_ptr<Pool> pool_;
    std::shared_ptr<PrefixHeld> prefix_;  // none: counted for no prefix (in process)
    std::shared_ptr<AnswerTurn> turn_;
    size_t held_ = 0;
    size_t credit_ = 0;  // held, not yet used: what a wait took for this try
    Refusal refusal_ = Refusal::none;
};

// One request's tries at an answer: a try refused for want of room says how much it had
// counted; the request then waits its turn for that much (AnswerBudget::awaitTurn), and its
// next try draws on what the wait took first. Used by one request at a time.
class AnswerTurn {
public:
    explicit AnswerTurn(std::string prefix) : prefix_(std::move(prefix)) {}
    const std::string& prefix() const { return prefix_; }
    // What the last try had counted when it was refused for want of room; 0: it was not.
    size_t wanted() const { return wanted_; }

private:
    friend class AnswerBudget;
    friend class AnswerReservation;
    std::string prefix_;
    size_t wanted_ = 0;
    AnswerReservation granted_;  // what the wait took, for the next try
};

// One per service, shared by every worker and reader: reservations may outlive the service
// (an answer still being written), so what they count lives as long as the last of them.
class AnswerBudget {
public:
    explicit AnswerBudget(AnswerLimits limits);
    // For no prefix (in process); for a client's prefix; for the request's context (its turn
    // when it has one, else its client's prefix).
    AnswerReservation open() const;
    AnswerReservation open(const std::string& prefix) const;
    AnswerReservation open(const Context& context) const;
    AnswerReservation open(const std::shared_ptr<AnswerTurn>& turn) const;
    // Waits (at most until `deadline`, behind those that waited first) until what the turn's
    // last try wanted fits, and holds it for its next try; false when its time is up or it can
    // never fit.
    bool awaitTurn(AnswerTurn& turn, std::chrono::steady_clock::time_point deadline) const;
    // The bytes all reservations hold now; those of one prefix.
    size_t inFlight() const;
    // Answers waiting their turn now.
    size_t waiting() const;
    size_t heldBy(const std::string& prefix) const;
    const AnswerLimits& limits() const;

private:
    std::shared_ptr<AnswerReservation::Pool> pool_;
};

struct AnswerReservation::Pool {
    explicit Pool(AnswerLimits l) : limits(l) {}
    const AnswerLimits limits;
    std::atomic<size_t> inFlight{0};
    // Takes `bytes` of the whole within the ceiling of an answer of `used` bytes.
    bool take(size_t bytes, size_t used);
    void give(size_t bytes);
    std::shared_ptr<PrefixHeld> prefix(const std::string& name);

    std::mutex mutex;  // the prefixes and the queue of those waiting
    std::condition_variable room;
    std::atomic<size_t> waiting{0};
    std::deque<uint64_t> queue;
    uint64_t nextTicket = 1;
    std::unordered_map<std::string, std::weak_ptr<PrefixHeld>> prefixes;
};

}  // namespace backend
