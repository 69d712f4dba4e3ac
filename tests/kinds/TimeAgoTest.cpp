/*
 * Checks the text that kinds::TimeAgo gives for a moment in the past. A table measures ages back
 * from the fixed start of the test clock, and a second test lets the clock move under one fixed
 * moment. The expected text goes from "just now" through minutes, hours, yesterday and days to a
 * date.
 */
#include <gtest/gtest.h>

#include "platform/kinds/time/TimeAgo.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TestEnvironment.h"

namespace {

// The manual clock stands at 2015-12-13 16:00:00 in the device zone (Asia/Shanghai).
struct Case {
    // A negative value lies in the future: -300 is five minutes ahead and still reads as just now.
    double secondsAgo;
    const char* expected;
};

// What the test list shows of a case.
void PrintTo(const Case& c, std::ostream* os) { *os << c.secondsAgo << " s ago: " << c.expected; }

class TimeAgoTest : public testenv::Test, public ::testing::WithParamInterface<Case> {};

TEST_P(TimeAgoTest, RelativeTextFromTheMainClock) {
    const auto& c = GetParam();
    EXPECT_EQ(kinds::TimeAgo::timeAgo(testenv::Environment::kStartTime - c.secondsAgo), c.expected)
        << c.secondsAgo << " s ago";
}

// Neighbouring rows sit on either side of a switch. From 16:00, 144000 seconds are 40 hours, which
// is yesterday's midnight; one second more falls on the day before and counts as two days. Thirty
// days give month and day, and 400 days reach into 2014, so the year is added.
INSTANTIATE_TEST_SUITE_P(Table, TimeAgoTest,
                         ::testing::Values(Case{0, "刚刚"}, Case{59, "刚刚"}, Case{-300, "刚刚"},
                                           Case{60, "1分钟前"}, Case{3599, "59分钟前"}, Case{3600, "1小时前"},
                                           Case{86399, "23小时前"},
                                           Case{86400, "昨天"},                  // 12 Dec 16:00
                                           Case{144000, "昨天"},                 // 12 Dec 00:00
                                           Case{144001, "2天前"},                // 11 Dec 23:59:59
                                           Case{29 * 86400.0, "29天前"},
                                           Case{30 * 86400.0, "11月13日"},
                                           Case{400 * 86400.0, "2014年11月8日"}),
    [](const auto& info) { return testenv::caseName(info.index, "ago " + std::to_string(static_cast<long long>(info.param.secondsAgo)) + " s"); });

TEST(TimeAgoClockTest, FollowsTheClockAsItMoves) {
    // This test has no fixture, so it makes its own environment, and does so before the clock is
    // first read.
    testenv::Environment env;
    double posted = testenv::Environment::kStartTime;
    EXPECT_EQ(kinds::TimeAgo::timeAgo(posted), "刚刚");
    fnd::RunLoop::main().runFor(120);
    EXPECT_EQ(kinds::TimeAgo::timeAgo(posted), "2分钟前");
}

}  // namespace
