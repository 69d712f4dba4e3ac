#include "platform/backend/service/bounds/HeldCountsWriter.h"

#include <algorithm>
#include <chrono>

#include "platform/foundation/Log.h"

namespace backend {

namespace {

// Past the instant a count comes of age, so that it has on the clock it is judged by.
constexpr double kSlackSeconds = 0.02;

}  // namespace

HeldCountsWriter::HeldCountsWriter(Database& db, WriterMutex& lock) : db_(db), lock_(lock) {
    {
        std::lock_guard write(lock_);
        db_.onCountsHeld([this] { held(); });
    }
    thread_ = std::thread([this] { run(); });
}

HeldCountsWriter::~HeldCountsWriter() {
    {
        std::lock_guard l(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    std::lock_guard write(lock_);
    db_.onCountsHeld(nullptr);
}

void HeldCountsWriter::held() {
    if (armed_.exchange(true)) return;
    {
        std::lock_guard l(mutex_);
        signalled_ = true;
    }
    wake_.notify_one();
}

bool HeldCountsWriter::pause(double seconds) {
    std::unique_lock l(mutex_);
    return !wake_.wait_for(l, std::chrono::duration<double>(seconds), [&] { return stopping_; });
}

void HeldCountsWriter::run() {
    for (;;) {
        {
            std::unique_lock l(mutex_);
            wake_.wait(l, [&] { return stopping_ || signalled_; });
            if (stopping_) return;
            signalled_ = false;
        }
        // The first held count comes of age a second after it was held, about now.
        double wait = WindowTotals::kHoldSeconds;
        for (;;) {
            if (!pause(wait + kSlackSeconds)) return;
            std::lock_guard write(lock_);
            if (auto e = db_.writeHeldCounts(false)) fnd::Log::line("window counts not written: " + e->description);
            auto* totals = db_.windowTotals();
            const auto due = totals ? totals->nextDue() : std::nullopt;
            if (!due) {
                armed_ = false;
                break;
            }
            // A clock that stands still (or went back) is looked at again a second on.
            wait = std::clamp(*due - totals->clock(), kSlackSeconds, WindowTotals::kHoldSeconds);
        }
    }
}

}  // namespace backend
