/*
 * Checks the main screen's default size, scale and application frame, and that a resize shows
 * through a later mainScreen() call.
 */
#include <gtest/gtest.h>

#include "platform/ui/app/Screen.h"
#include "tests/support/TestEnvironment.h"

namespace {

class ScreenTest : public testenv::Test {};

TEST_F(ScreenTest, DefaultsToTallPhoneAndCanBeResized) {
    auto screen = ui::Screen::mainScreen();
    EXPECT_EQ(screen->bounds(), ui::Rect(0, 0, 320, 568));
    EXPECT_EQ(screen->scale(), 2);
    // Starts 20 points down and ends at the bottom edge: 20 + 548 = 568.
    EXPECT_EQ(screen->applicationFrame(), ui::Rect(0, 20, 320, 548));
    screen->setSize({320, 480});
    EXPECT_EQ(ui::Screen::mainScreen()->bounds().height(), 480);
}

}  // namespace
