/*
 * Pins down how DateFormatter turns instants into text and back, and which offset TimeZone gives
 * for an instant. A Date counts seconds from 1970 in UTC; the formatter's zone, the device's when
 * none is given, decides what the clock reads. Parsing is strict and returns nothing unless the
 * whole text fits the pattern and names a real date and time. The expected numbers depend on the
 * device zone being Asia/Shanghai, eight hours ahead of UTC.
 */
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/TimeZone.h"
#include "tests/support/TestEnvironment.h"

namespace {

using DateFormatterTest = testenv::Test;
using fnd::Date;
using fnd::DateFormatter;
using fnd::TimeZone;

constexpr double kHttpInstant = 1449993600;  // Sun, 13 Dec 2015 08:00:00 GMT

TEST_F(DateFormatterTest, HttpDateReadInShanghaiShowsLocalTime) {
    // The test environment sets the device zone to Asia/Shanghai.
    EXPECT_EQ(TimeZone::device()->name(), "Asia/Shanghai");
    auto parsed = DateFormatter(DateFormatter::kHttpPattern).date("Sun, 13 Dec 2015 08:00:00 GMT");
    ASSERT_TRUE(parsed);
    // The zone written in the text decides the instant; the device zone matters only when the date
    // is written out again.
    EXPECT_EQ(parsed->seconds, kHttpInstant);
    EXPECT_EQ(DateFormatter("yyyy-MM-dd HH:mm:ss").string(*parsed), "2015-12-13 16:00:00");

    EXPECT_EQ(DateFormatter(DateFormatter::kHttpPatternGmt).string(Date{kHttpInstant}), "Sun, 13 Dec 2015 08:00:00 GMT");
    EXPECT_EQ(DateFormatter(DateFormatter::kHttpPatternGmt).date("Sun, 13 Dec 2015 08:00:00 GMT"), Date{kHttpInstant});
    EXPECT_EQ(DateFormatter(DateFormatter::kHttpPattern).string(Date{kHttpInstant}), "Sun, 13 Dec 2015 16:00:00 +0800");
    // Four spellings of one instant: 16:00 less 8 hours and 03:00 plus 5 hours both make 08:00
    // GMT.
    for (const char* text : {"Sun, 13 Dec 2015 16:00:00 +0800", "Sun, 13 Dec 2015 16:00:00 +08:00",
                             "Sun, 13 Dec 2015 08:00:00 UTC", "Sun, 13 Dec 2015 03:00:00 -0500"})
        EXPECT_EQ(DateFormatter(DateFormatter::kHttpPattern).date(text), Date{kHttpInstant}) << text;
}

TEST_F(DateFormatterTest, EveryPatternFormatsAndReadsBack) {
    // 08:00 GMT less 6 hours, plus 5 minutes and 9 seconds, is 02:05:09 GMT, hence 10:05:09 with
    // Shanghai's 8 hours.
    const Date morning{kHttpInstant - 6 * 3600 + 5 * 60 + 9};  // 10:05:09 in Shanghai
    struct Case {
        const char* pattern;
        const char* text;
        // True if the pattern keeps every field, so that reading gives the same instant. The
        // others lose the day or the time, and only their text can be compared.
        bool roundTrips;
    };
    // The hh pattern gets the instant back only because 10 is a morning hour; it writes nothing to
    // tell morning from afternoon.
    const Case cases[] = {
        {"yyyy-MM-dd HH:mm:ss", "2015-12-13 10:05:09", true},
        {"yyyy-MM-dd", "2015-12-13", false},
        {"HH:mm:ss", "10:05:09", false},
        {"mm:ss", "05:09", false},
        {"yyyy-MM-dd-hh-mm-ss", "2015-12-13-10-05-09", true},
    };
    for (const auto& c : cases) {
        DateFormatter f(c.pattern);
        EXPECT_EQ(f.string(morning), c.text) << c.pattern;
        auto back = f.date(c.text);
        ASSERT_TRUE(back) << c.pattern;
        EXPECT_EQ(f.string(*back), c.text) << c.pattern;
        if (c.roundTrips) {
            EXPECT_EQ(*back, morning) << c.pattern;
        }
    }
    // Fields the pattern lacks start at 1970-01-01 00:00:00 in the formatter's zone.
    EXPECT_EQ(DateFormatter("yyyy-MM-dd").date("2015-12-13"), Date{1449936000});
    // 2 * 60 + 5 = 125 seconds after the start.
    EXPECT_EQ(DateFormatter("mm:ss", TimeZone::utc()).date("02:05"), Date{125});
}

TEST_F(DateFormatterTest, HourPatternsAre24And12HourClocks) {
    const Date afternoon{kHttpInstant};  // 16:00 in Shanghai
    EXPECT_EQ(DateFormatter("HH:mm:ss").string(afternoon), "16:00:00");
    EXPECT_EQ(DateFormatter("yyyy-MM-dd-hh-mm-ss").string(afternoon), "2015-12-13-04-00-00");
    // A 12-hour clock shows midnight as 12, and so 12:30 reads back as half past midnight, 30 * 60
    // = 1800.
    EXPECT_EQ(DateFormatter("hh:mm", TimeZone::utc()).string(Date{0}), "12:00");
    EXPECT_EQ(DateFormatter("hh:mm", TimeZone::utc()).date("12:30"), Date{1800});
}

TEST_F(DateFormatterTest, MalformedTextReadsAsNothing) {
    DateFormatter full("yyyy-MM-dd HH:mm:ss");
    // Covers missing fields, extra characters at either end, days the month lacks, values just
    // past their range, other separators and digits that are not ASCII.
    for (const char* text : {"", "2015-12-13", "2015-12-13 16:00", "2015-12-13 16:00:00 ", "x2015-12-13 16:00:00",
                             "2015-13-01 00:00:00", "2015-02-29 00:00:00", "2015-04-31 00:00:00",
                             "2015-12-13 24:00:00", "2015-12-13 23:60:00", "2015-12-13 23:59:60",
                             "2015/12/13 16:00:00", "２０１５-12-13 16:00:00", "-015-12-13 16:00:00"})
        EXPECT_FALSE(full.date(text)) << text;
    // 2016 is a leap year, so the day refused for 2015 is accepted here.
    EXPECT_TRUE(full.date("2016-02-29 00:00:00"));
    DateFormatter http(DateFormatter::kHttpPattern);
    // An offset needs its sign and four digits, so +8 and +08 are refused, and so is a zone
    // abbreviation such as EST.
    for (const char* text : {"Sun, 13 Foo 2015 08:00:00 GMT", "Xyz, 13 Dec 2015 08:00:00 GMT",
                             "Sun, 13 Dec 2015 08:00:00", "Sun, 13 Dec 2015 08:00:00 +8", "Sun, 13 Dec 2015 08:00:00 +08", "Sun, 13 Dec 2015 08:00:00 EST"})
        EXPECT_FALSE(http.date(text)) << text;
    // Hours run from 1 to 12 under hh, so 00 does not exist there.
    EXPECT_FALSE(DateFormatter("hh:mm").date("00:30"));
}

TEST_F(DateFormatterTest, ZonesFollowDaylightSavingAndTheirRules) {
    auto ny = TimeZone::named("America/New_York");
    ASSERT_TRUE(ny);
    const double jan = 1420113600;   // 2015-01-01 12:00 UTC
    const double jul = 1435752000;   // 2015-07-01 12:00 UTC
    const double far = 4118068800;   // 2100-07-01 12:00 UTC, past the table: from the zone's rule
    EXPECT_EQ(ny->offsetAt(jan), -5 * 3600);
    EXPECT_EQ(ny->offsetAt(jul), -4 * 3600);
    EXPECT_EQ(ny->offsetAt(far), -4 * 3600);
    // 182 days before 1 July 2100 is 31 December 2099, so the rule has to give winter time again.
    EXPECT_EQ(ny->offsetAt(far - 182 * 86400), -5 * 3600);
    EXPECT_EQ(DateFormatter("yyyy-MM-dd HH:mm:ss", ny).string(Date{jul}), "2015-07-01 08:00:00");
    EXPECT_EQ(DateFormatter("yyyy-MM-dd HH:mm:ss", ny).date("2015-07-01 08:00:00"), Date{jul});
    EXPECT_EQ(TimeZone::named("Asia/Shanghai")->offsetAt(far), 8 * 3600);

    // POSIX offsets count westwards, so EST5 is UTC-5. Summer time runs from the second Sunday in
    // March (M3.2.0) to the first Sunday in November (M11.1.0).
    auto rule = TimeZone::posix("EST5EDT,M3.2.0,M11.1.0");
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->offsetAt(jan), -5 * 3600);
    EXPECT_EQ(rule->offsetAt(jul), -4 * 3600);
    // 2015-03-08 02:00 EST is the switch: one second before and at it.
    EXPECT_EQ(rule->offsetAt(1425798000 - 1), -5 * 3600);
    EXPECT_EQ(rule->offsetAt(1425798000), -4 * 3600);
    // The same reversed sign: -3:30 means 3 hours 30 minutes ahead, 12600 seconds.
    EXPECT_EQ(TimeZone::posix("<+0330>-3:30")->offsetAt(0), 3 * 3600 + 1800);

    // Only plain names of known zones are accepted, not paths, and a trailing newline is enough to
    // be refused.
    for (const char* bad : {"../../etc/passwd", "/etc/localtime", "No/Such_Zone", "Asia/Shanghai\n", ""})
        EXPECT_FALSE(TimeZone::named(bad)) << bad;
    // Refused for a name that is too short, a missing offset, a month 13 and a summer time without
    // an end.
    for (const char* bad : {"", "X5", "EST", "EST5EDT,M13.1.0,M11.1.0", "EST5EDT,M3.2.0"})
        EXPECT_FALSE(TimeZone::posix(bad)) << bad;
}

}  // namespace
