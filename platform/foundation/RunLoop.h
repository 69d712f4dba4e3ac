#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace fnd {

template <class T>
class NeverDestroyed;

// The main run loop: posted tasks and due timers run one at a time, in time order, and
// tasks that share a due time run in the order they were posted.
//
// Under the manual clock, runFor/runUntil move time forward to each next due entry, so a
// 60-second cool-down runs in microseconds. While background work is in flight (anything
// dispatched to a non-main queue) the manual clock does not move: the loop waits for that
// work to come back first, so results and timers keep a deterministic order.
class RunLoop {
public:
    using Task = std::function<void()>;

    static RunLoop& main();

    // The calling thread becomes the main thread (the application and each test call this).
    void adoptCurrentThread();
    bool isMainThread() const;

    uint64_t post(Task task);                        // runs after the current task returns
    uint64_t postAfter(double seconds, Task task);   // runs once `seconds` of clock time passed
    void cancel(uint64_t id);

    bool runOnce();                                   // runs what is due now; true if anything ran
    void runFor(double seconds);
    bool runUntil(const std::function<bool()>& done, double timeoutSeconds = 30);
    void run();                                       // until stop()
    void stop();

    // Background work in flight; the manual clock holds still until it is back.
    void beginExternalWork();
    void endExternalWork();

    void reset();  // drops every pending task and timer (tests, Singletons::reset and teardown)
    size_t pendingCount() const;

private:
    template <class T>
    friend class NeverDestroyed;
    RunLoop() = default;
    struct Key {
        double due;
        uint64_t seq;
        bool operator<(const Key& o) const { return due < o.due || (due == o.due && seq < o.seq); }
    };
    bool runNextDue();
    bool nextDue(double& due) const;
    void waitForWork(double realSeconds);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::map<Key, std::pair<uint64_t, Task>> entries_;
    std::map<uint64_t, Key> keysById_;
    uint64_t nextSeq_ = 1;
    int externalWork_ = 0;
    uint64_t wakeCount_ = 0;
    bool stopped_ = false;
    std::thread::id mainThread_ = std::this_thread::get_id();
};

}  // namespace fnd
