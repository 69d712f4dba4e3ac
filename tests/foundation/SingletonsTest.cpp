// How shared instances go: between tests (reset) and at the end of the process (teardown), what
// pending work owns goes first, while every shared instance is alive; after the end a shared
// instance asked for is a reported error answered by a throwaway, never a write into the
// registry's freed memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Singletons.h"
#include "platform/foundation/Timer.h"
#include "tests/support/TestEnvironment.h"

namespace {

struct Counter {
    int n = 0;
};

// Made after Counter: its destructor asks for the older instance, as a screen's field asks
// for the notification centre.
struct Newer {
    std::shared_ptr<int> seen;
    ~Newer() { *seen = fnd::Singletons::shared<Counter>()->n; }
};

// Held by pending work only; tells what the shared Counter was when it went.
struct Holder {
    std::shared_ptr<int> seen;
    ~Holder() { *seen = fnd::Singletons::shared<Counter>()->n; }
};

using SingletonsTest = testenv::Test;

TEST_F(SingletonsTest, ResetDropsPendingWorkThenTheNewestFirst) {
    fnd::Singletons::shared<Counter>()->n = 7;
    auto byNewer = std::make_shared<int>(-1);
    fnd::Singletons::shared<Newer>()->seen = byNewer;
    auto byTimer = std::make_shared<int>(-1), byTask = std::make_shared<int>(-1);
    {
        auto forTimer = std::make_shared<Holder>(byTimer);
        auto forTask = std::make_shared<Holder>(byTask);
        fnd::Timer::scheduled(60, true, [forTimer] {});
        fnd::DispatchQueue::main()->asyncAfter(30, [forTask] {});
    }
    fnd::Singletons::reset();
    EXPECT_EQ(*byTimer, 7) << "a timer's capture went after the instances it asks for";
    EXPECT_EQ(*byTask, 7) << "a task's capture went after the instances it asks for";
    EXPECT_EQ(*byNewer, 7) << "a newer instance found a fresh older one";
    EXPECT_EQ(fnd::RunLoop::main().pendingCount(), 0u);
    EXPECT_FALSE(fnd::Singletons::exists<Counter>()) << "an instance asked for during the reset outlived it";
    EXPECT_FALSE(fnd::Singletons::exists<Newer>());
}

// The process ends with a timer and a task still owning what asks for a shared instance
// when it goes (a screen held by its countdown): they go first, the instance still there.
TEST(SingletonsExit, PendingWorkGoesWhileTheInstancesItReachesAreAlive) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            fnd::RunLoop::main().adoptCurrentThread();
            fnd::Singletons::shared<Counter>()->n = 7;
            struct Telling {
                ~Telling() { std::fprintf(stderr, "the holder saw %d\n", fnd::Singletons::shared<Counter>()->n); }
            };
            auto holder = std::make_shared<Telling>();
            fnd::Timer::scheduled(60, true, [holder] {});
            fnd::DispatchQueue::main()->asyncAfter(30, [holder] {});
            holder.reset();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "the holder saw 7");
}

// A static made before the registry is destroyed after the end: what its destructor asks for
// is reported and answered by a fresh instance that is not kept.
TEST(SingletonsExit, AStaticDestroyedAfterTheEndGetsAReportedThrowaway) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            struct AsksAtExit {
                ~AsksAtExit() {
                    auto first = fnd::Singletons::shared<Counter>();
                    first->n += 1;
                    auto second = fnd::Singletons::shared<Counter>();
                    std::fprintf(stderr, "late: %d %d %s\n", first->n, second->n, first == second ? "kept" : "apart");
                }
            };
            // The child is a fresh process: this is made before the registry.
            static AsksAtExit asks;
            fnd::Singletons::shared<Counter>()->n = 5;
            std::exit(0);
        },
        testing::ExitedWithCode(0), "after teardown, .*Counter asked for.*late: 1 0 apart");
}

TEST(SingletonsExit, AfterTeardownNothingIsKept) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            fnd::Singletons::shared<Counter>()->n = 3;
            fnd::Singletons::teardown();
            fnd::Singletons::teardown();  // again: nothing more happens
            bool ok = fnd::Singletons::isTornDown();
            auto late = fnd::Singletons::shared<Counter>();
            ok = ok && late && late->n == 0 && late != fnd::Singletons::shared<Counter>();
            auto installed = std::make_shared<Counter>();
            fnd::Singletons::install(installed);
            ok = ok && installed.use_count() == 1 && !fnd::Singletons::exists<Counter>();
            bool ran = false;
            fnd::DispatchQueue::global()->async([&] { ran = true; });
            ok = ok && !ran;
            std::exit(ok ? 0 : 3);
        },
        testing::ExitedWithCode(0), "Counter installed; it is not kept");
}

}  // namespace
