/*
 * Checks the order and timing of the main run loop, timers, dispatch queues and the operation
 * queue. Main-loop time is a manual clock that runFor() and runUntil() move forward, so delays
 * pass without real waiting, while serial queues work on threads of their own. Most tests collect
 * what ran in a local list and compare it with the expected order. The last one checks that
 * folders and settings stay in the test's root after the shared instances are dropped.
 */
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "tests/support/TestEnvironment.h"

namespace {

using RunLoopTest = testenv::Test;

TEST_F(RunLoopTest, TaskPostedInsideATaskRunsAfterIt) {
    std::vector<std::string> order;
    fnd::DispatchQueue::main()->async([&] {
        order.push_back("outer begin");
        fnd::DispatchQueue::main()->async([&] { order.push_back("inner"); });
        order.push_back("outer end");
    });
    fnd::DispatchQueue::main()->async([&] { order.push_back("second"); });
    // A single pass also runs what its tasks post. "inner" comes last because "second" was already
    // queued when it was posted.
    fnd::RunLoop::main().runOnce();
    EXPECT_EQ(order, (std::vector<std::string>{"outer begin", "outer end", "second", "inner"}));
}

TEST_F(RunLoopTest, TimersFireInTimeOrderUnderTheManualClock) {
    std::vector<std::string> order;
    auto slow = fnd::Timer::scheduled(1.0, false, [&] { order.push_back("1.0"); });
    auto fast = fnd::Timer::scheduled(0.05, true, [&](fnd::Timer& t) {
        order.push_back("0.05");
        // The list counts every entry, but the first three ticks at 0.05, 0.10 and 0.15 come
        // before the other two are due, so the timer stops itself at its third.
        if (order.size() >= 3) t.invalidate();
    });
    fnd::DispatchQueue::main()->asyncAfter(0.5, [&] { order.push_back("0.5"); });
    runFor(2);
    EXPECT_EQ(order, (std::vector<std::string>{"0.05", "0.05", "0.05", "0.5", "1.0"}));
    // A timer that does not repeat is no longer valid once it has fired.
    EXPECT_FALSE(slow->isValid());
    EXPECT_FALSE(fast->isValid());
}

TEST_F(RunLoopTest, SixtySecondsOfTicksTakeNoRealTime) {
    int ticks = 0;
    auto timer = fnd::Timer::scheduled(1.0, true, [&] { ++ticks; });
    // Despite its name this reads the shared clock, which runFor() moves, so the difference is
    // exactly the 60 seconds asked for.
    double wallBefore = fnd::Clock::shared().now();
    runFor(60);
    EXPECT_EQ(ticks, 60);
    EXPECT_DOUBLE_EQ(fnd::Clock::shared().now() - wallBefore, 60);
    timer->invalidate();
    runFor(5);
    EXPECT_EQ(ticks, 60);
}

// Had the clock moved to 0.02 while the worker was still busy, the timer could have come first.
// The loop has to wait for the worker's result at the present time.
TEST_F(RunLoopTest, ManualClockWaitsForBackgroundWorkBeforeMovingOn) {
    std::vector<std::string> order;
    auto worker = fnd::DispatchQueue::serial("worker");
    fnd::Timer::scheduled(0.02, false, [&] { order.push_back("timer"); });
    worker->async([&] {
        fnd::DispatchQueue::main()->async([&] { order.push_back("result"); });
    });
    runFor(1);
    EXPECT_EQ(order, (std::vector<std::string>{"result", "timer"}));
}

TEST_F(RunLoopTest, SyncOnASerialQueueRunsThereAndWaits) {
    auto queue = fnd::DispatchQueue::serial("sync");
    bool onQueue = false;
    queue->sync([&] { onQueue = queue->isCurrent(); });
    EXPECT_TRUE(onQueue);
    EXPECT_FALSE(queue->isCurrent());
}

// The last owner letting go inside one of the queue's own tasks: the thread finishes what is
// queued and ends by itself, reading nothing freed (checked under AddressSanitizer).
TEST_F(RunLoopTest, AQueueReleasedInsideItsOwnTaskDrainsSafely) {
    std::promise<void> later;
    auto done = later.get_future();
    {
        auto queue = fnd::DispatchQueue::serial("self-release");
        // The holder keeps a second reference, so the queue outlives this block until its first
        // task lets go. The second task must still run after that.
        auto holder = std::make_shared<std::shared_ptr<fnd::DispatchQueue>>(queue);
        queue->async([holder] { holder->reset(); });
        queue->async([&later] { later.set_value(); });
    }
    // This wait is in real time; the 30 seconds only keep a stuck queue from hanging the test.
    EXPECT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

TEST_F(RunLoopTest, AStoppedQueueFinishesWhatWasQueuedAndDropsTheRest) {
    auto queue = fnd::DispatchQueue::serial("stop");
    std::vector<int> ran;
    for (int i = 0; i < 3; ++i) queue->async([&ran, i] { ran.push_back(i); });
    queue->stop();
    // The list can be read straight away because stop() returns only after the queued tasks have
    // run.
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    // false tells the caller that the task was not taken.
    EXPECT_FALSE(queue->enqueue([&ran] { ran.push_back(9); }));
    bool ranSync = false;
    queue->sync([&] { ranSync = true; });  // returns at once: nobody would run it
    EXPECT_FALSE(ranSync);
    EXPECT_EQ(ran.size(), 3u);
}

TEST_F(RunLoopTest, OperationQueueNeverRunsMoreThanItsLimit) {
    fnd::OperationQueue queue(3);
    std::atomic<int> running{0};
    std::atomic<int> peak{0};
    std::atomic<int> done{0};
    for (int i = 0; i < 12; ++i) {
        queue.addOperation([&] {
            int now = ++running;
            int seen = peak.load();
            // Raises the peak only while this thread's count is higher. A failed exchange loads
            // the current peak into seen, so a larger value from another thread is not
            // overwritten.
            while (now > seen && !peak.compare_exchange_weak(seen, now)) {}
            // Keeps the operation going for a moment so that several overlap and a broken limit
            // would show.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            --running;
            ++done;
        });
    }
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(done.load(), 12);
    EXPECT_LE(peak.load(), 3);
}

TEST_F(RunLoopTest, RunUntilStopsWhenDoneOrTimesOut) {
    bool flag = false;
    fnd::DispatchQueue::main()->asyncAfter(3, [&] { flag = true; });
    // The flag is due at 3 seconds. The first call gives up after 1, and the second goes on from
    // there and reaches it within its 5.
    EXPECT_FALSE(runUntil([&] { return flag; }, 1));
    EXPECT_TRUE(runUntil([&] { return flag; }, 5));
}

}  // namespace

namespace {

// 0.3 has no exact binary form, so two steps added to the clock's reading may end a hair before
// the entry's due time; it still has to fire.
TEST_F(RunLoopTest, DecimalStepsReachAnEntryDueAtTheirSum) {
    bool fired = false;
    fnd::DispatchQueue::main()->asyncAfter(0.6, [&] { fired = true; });
    runFor(0.3);
    EXPECT_FALSE(fired);
    runFor(0.3);
    EXPECT_TRUE(fired);
}

}  // namespace

#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Singletons.h"

namespace {

using TestEnvironmentTest = testenv::Test;

// A simulated restart drops every shared instance; the settings made anew must still
// point into the test's own folders.
TEST_F(TestEnvironmentTest, FoldersStayInTheTestRootAcrossARestart) {
    fnd::Singletons::reset();
    // A result of 0 means the path begins with the test's root.
    EXPECT_EQ(fnd::paths::home().rfind(env.root(), 0), 0u);
    EXPECT_EQ(fnd::paths::dataFolder().rfind(env.root(), 0), 0u);
    EXPECT_EQ(fnd::Settings::shared()->get("time_zone"), "Asia/Shanghai");
}

}  // namespace
