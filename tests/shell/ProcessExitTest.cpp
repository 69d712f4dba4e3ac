// The process ends cleanly with the app still up: at exit the shared instances go while the
// ones their destructors ask for (the main tab bar leaving the notification centre) are still
// there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/shell/TQMainTabBarViewController.h"
#include "tests/shell/StartupFixture.h"

namespace shelltest {
namespace {

using ProcessExitTest = StartupTest;

TEST_F(ProcessExitTest, ExitWithTheMainScreensUpEndsWithStatusZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // The child's own device folder goes with it (the fixture's clean-up never runs there).
            static std::string childRoot = env.root();
            std::atexit([] { testenv::removeTree(childRoot); });
            deviceAccount(false);
            launch();
            bool mainScreens =
                std::dynamic_pointer_cast<TQMainTabBarViewController>(delegate->window()->rootViewController()) != nullptr;
            // Only the application holds the delegate, its window and the tab bar now, as in
            // the app's own run.
            delegate.reset();
            std::exit(mainScreens ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace shelltest
