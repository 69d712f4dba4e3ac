#include "platform/foundation/RunLoop.h"

#include <chrono>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NeverDestroyed.h"

namespace fnd {

namespace {
// How long the loop waits, in real time, for background work before moving the manual clock anyway.
constexpr double kExternalWorkPatience = 20.0;
// Sums of decimal steps (0.3 + 0.3) land a hair short of the entry they aim at; anything due
// within this slack of the end of a run counts as due by then.
constexpr double kDueSlack = 1e-7;
}  // namespace

RunLoop& RunLoop::main() {
    // Never destroyed: a thread still finishing while the process ends may post its result or
    // report its work done. What is still pending when the shared instances are torn down is
    // dropped then (Singletons::teardown), while they are all alive.
    static NeverDestroyed<RunLoop> loop;
    return loop.get();
}

void RunLoop::adoptCurrentThread() {
    std::lock_guard lock(mutex_);
    mainThread_ = std::this_thread::get_id();
}

bool RunLoop::isMainThread() const {
    std::lock_guard lock(mutex_);
    return mainThread_ == std::this_thread::get_id();
}

uint64_t RunLoop::post(Task task) { return postAfter(0, std::move(task)); }

uint64_t RunLoop::postAfter(double seconds, Task task) {
    double due = Clock::shared().monotonic() + (seconds > 0 ? seconds : 0);
    std::lock_guard lock(mutex_);
    uint64_t id = nextSeq_++;
    Key key{due, id};
    entries_.emplace(key, std::make_pair(id, std::move(task)));
    keysById_.emplace(id, key);
    ++wakeCount_;
    wake_.notify_all();
    return id;
}

void RunLoop::cancel(uint64_t id) {
    Task dropped;
    {
        std::lock_guard lock(mutex_);
        auto it = keysById_.find(id);
        if (it == keysById_.end()) return;
        if (auto entry = entries_.find(it->second); entry != entries_.end()) {
            dropped = std::move(entry->second.second);
            entries_.erase(entry);
        }
        keysById_.erase(it);
    }
    // Destroyed outside the lock: the task may hold the last reference to what it served (a
    // timer and its owner), whose teardown may post or cancel.
}

bool RunLoop::runNextDue() {
    Task task;
    {
        std::lock_guard lock(mutex_);
        if (entries_.empty()) return false;
        auto it = entries_.begin();
        if (it->first.due > Clock::shared().monotonic()) return false;
        task = std::move(it->second.second);
        keysById_.erase(it->second.first);
        entries_.erase(it);
    }
    if (task) task();
    return true;
}

bool RunLoop::runOnce() {
    bool ran = false;
    while (runNextDue()) ran = true;
    return ran;
}

bool RunLoop::nextDue(double& due) const {
    std::lock_guard lock(mutex_);
    if (entries_.empty()) return false;
    due = entries_.begin()->first.due;
    return true;
}

void RunLoop::waitForWork(double realSeconds) {
    std::unique_lock lock(mutex_);
    uint64_t seen = wakeCount_;
    wake_.wait_for(lock, std::chrono::duration<double>(realSeconds), [&] { return wakeCount_ != seen || stopped_; });
}

void RunLoop::runFor(double seconds) {
    auto& clock = Clock::shared();
    double end = clock.monotonic() + seconds;
    runUntil([&] { return false; }, seconds);
    if (clock.isManual() && clock.monotonic() < end) clock.advance(end - clock.monotonic());
    runOnce();
}

bool RunLoop::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
    auto& clock = Clock::shared();
    const double deadline = clock.monotonic() + timeoutSeconds;
    auto patienceStart = std::chrono::steady_clock::now();
    for (;;) {
        runOnce();
        if (done()) return true;
        if (clock.isManual()) {
            int external;
            {
                std::lock_guard lock(mutex_);
                external = externalWork_;
            }
            auto waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - patienceStart).count();
            if (external > 0 && waited < kExternalWorkPatience) {
                waitForWork(0.05);
                continue;
            }
            patienceStart = std::chrono::steady_clock::now();
            double due;
            double now = clock.monotonic();
            if (nextDue(due) && due <= deadline + kDueSlack) {
                if (due > now) clock.advance(due - now);
                continue;
            }
            if (now < deadline) clock.advance(deadline - now);
            runOnce();
            return done();
        }
        double now = clock.monotonic();
        if (now >= deadline) return done();
        double due;
        double until = deadline;
        if (nextDue(due) && due < until) until = due;
        double wait = until - now;
        if (wait > 0.01) wait = 0.01;  // stay responsive to `done` turning true from another thread
        if (wait > 0) waitForWork(wait);
    }
}

void RunLoop::run() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = false;
    }
    auto& clock = Clock::shared();
    for (;;) {
        runOnce();
        {
            std::lock_guard lock(mutex_);
            if (stopped_) return;
        }
        double due;
        double wait = 0.05;
        if (nextDue(due)) wait = std::min(wait, std::max(0.0, due - clock.monotonic()));
        if (clock.isManual() && wait > 0) {
            clock.advance(wait);
            continue;
        }
        if (wait > 0) waitForWork(wait);
    }
}

void RunLoop::stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    ++wakeCount_;
    wake_.notify_all();
}

void RunLoop::beginExternalWork() {
    std::lock_guard lock(mutex_);
    ++externalWork_;
}

void RunLoop::endExternalWork() {
    std::lock_guard lock(mutex_);
    if (externalWork_ > 0) --externalWork_;
    ++wakeCount_;
    wake_.notify_all();
}

void RunLoop::reset() {
    std::map<Key, std::pair<uint64_t, Task>> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(entries_);
        keysById_.clear();
        stopped_ = false;
    }
    // Tasks are destroyed outside the lock: their captures may post or cancel.
}

size_t RunLoop::pendingCount() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace fnd
