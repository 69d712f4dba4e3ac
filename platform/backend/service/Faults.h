#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "platform/backend/protocol/Message.h"

namespace backend {

// Failures injected by tests: the service unreachable (a URL-loading error), the next call
// (or the next call of a kind) failing with a chosen code, added latency.
class Faults {
public:
    void setUnreachable(bool unreachable);
    bool unreachable() const;
    // `kindPrefix` empty: any call; "records" or "records.save": calls of that kind. `after`
    // matching calls go through first (the second of two saves fails with `after` 1).
    void failNext(int64_t code, std::string kindPrefix = {}, std::string message = "injected failure", int after = 0);
    void setLatency(double seconds);
    double latency() const;
    void clear();

    // The injected answer for this request, when one applies (consumed).
    std::optional<Answer> take(const Request& request);

private:
    struct Failure {
        int64_t code;
        std::string prefix;
        std::string message;
        int after;
    };
    mutable std::mutex mutex_;
    bool unreachable_ = false;
    double latency_ = 0;
    std::deque<Failure> failures_;
};

}  // namespace backend
