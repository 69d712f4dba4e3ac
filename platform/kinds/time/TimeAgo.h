#pragma once

#include <string>

namespace kinds {

// Relative time text in Chinese for a moment (seconds since 1970), measured against the main
// clock in the device's time zone:
//   under a minute (or in the future)  "刚刚"
//   under an hour                      "N分钟前"
//   under a day                        "N小时前"
//   the calendar day before today      "昨天"
//   under 30 calendar days             "N天前"
//   older, this year                   "M月d日"
//   older, another year                "yyyy年M月d日"
class TimeAgo {
public:
    static std::string timeAgo(double date);
    static std::string timeAgo(double date, double now);
};

}  // namespace kinds
