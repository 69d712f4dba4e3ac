/*
 * Words a moment's age in two stages: below one day it counts elapsed seconds, beyond that it
 * compares calendar day numbers in the device's time zone. The one-argument form only supplies the
 * shared clock's time to the two-argument form, which does the work.
 */
#include "platform/kinds/time/TimeAgo.h"

#include <cmath>

#include "platform/foundation/CivilTime.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/TimeZone.h"

namespace kinds {

namespace {
constexpr int64_t kDay = 86400;

// Calendar day number (days since 1970-01-01) of a moment in the device zone.
int64_t localDay(double t, const fnd::TimeZone& zone) {
    double local = t + zone.offsetAt(t);
    return fnd::civil::floorDiv(static_cast<int64_t>(std::floor(local)), kDay);
}
}  // namespace

std::string TimeAgo::timeAgo(double date) { return timeAgo(date, fnd::Clock::shared().now()); }

std::string TimeAgo::timeAgo(double date, double now) {
    double delta = now - date;
    // NaN and infinite differences stop here too, before the integer casts below could meet them.
    if (!std::isfinite(delta) || delta < 60) return "刚刚";
    if (delta < 3600) return std::to_string(static_cast<int64_t>(delta / 60)) + "分钟前";
    if (delta < kDay) return std::to_string(static_cast<int64_t>(delta / 3600)) + "小时前";
    auto zone = fnd::TimeZone::device();
    // Midnights count, not 24-hour spans: Monday 23:00 to Wednesday 01:00 is 26 hours but gives 2.
    int64_t days = localDay(now, *zone) - localDay(date, *zone);
    if (days <= 1) return "昨天";
    if (days < 30) return std::to_string(days) + "天前";
    int64_t year, nowYear;
    unsigned month, day, nowMonth, nowDay;
    fnd::civil::civilFromDays(localDay(date, *zone), year, month, day);
    fnd::civil::civilFromDays(localDay(now, *zone), nowYear, nowMonth, nowDay);
    std::string md = std::to_string(month) + "月" + std::to_string(day) + "日";
    if (year == nowYear) return md;
    return std::to_string(year) + "年" + md;
}

}  // namespace kinds
