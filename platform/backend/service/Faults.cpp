/*
 * Keeps the faults that were set up and hands them out, under one mutex, to the code about to
 * answer a request. Being unreachable lasts until it is switched off and goes before queued
 * failures, which are used up one at a time. Latency is only stored here; the waiting is done by
 * whoever reads it.
 */
#include "platform/backend/service/Faults.h"

namespace backend {

void Faults::setUnreachable(bool unreachable) {
    std::lock_guard lock(mutex_);
    unreachable_ = unreachable;
}

bool Faults::unreachable() const {
    std::lock_guard lock(mutex_);
    return unreachable_;
}

void Faults::failNext(int64_t code, std::string kindPrefix, std::string message, int after) {
    std::lock_guard lock(mutex_);
    failures_.push_back({code, std::move(kindPrefix), std::move(message), after});
}

void Faults::setLatency(double seconds) {
    std::lock_guard lock(mutex_);
    latency_ = seconds < 0 ? 0 : seconds;
}

double Faults::latency() const {
    std::lock_guard lock(mutex_);
    return latency_;
}

void Faults::clear() {
    std::lock_guard lock(mutex_);
    unreachable_ = false;
    latency_ = 0;
    failures_.clear();
}

std::optional<Answer> Faults::take(const Request& request) {
    std::lock_guard lock(mutex_);
    if (unreachable_) return Answer::unreachable("The backend service cannot be reached.");
    for (auto it = failures_.begin(); it != failures_.end(); ++it) {
        if (request.kind.starts_with(it->prefix)) {
            // The first matching entry alone counts down and ends the search, so later entries
            // keep their counts until it is used up.
            if (it->after > 0) {
                --it->after;
                return std::nullopt;
            }
            auto answer = Answer::failure(it->code, it->message);
            failures_.erase(it);
            return answer;
        }
    }
    return std::nullopt;
}

}  // namespace backend
