#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/TimeZone.h"
#include "platform/foundation/Value.h"

namespace fnd {

// Formats and parses dates with a fixed pattern, in English (en_US) with ASCII digits.
// Pattern letters: yyyy year, MM month, MMM short month name, dd day, HH hour 0-23,
// hh hour 1-12, mm minute, ss second, EEE short weekday name, Z zone offset ("+0800"; reads
// "GMT", "UTC", "Z", "+0800" and "+08:00"). Text in single quotes, any other character and
// the word GMT are literal; a pattern holding a literal GMT works in GMT.
// A formatter is immutable, so one can be shared between threads.
class DateFormatter {
public:
    explicit DateFormatter(std::string pattern, std::shared_ptr<const TimeZone> zone = TimeZone::device());

    std::string string(Date date) const;
    // Nothing when the text does not match the pattern or names an impossible date.
    std::optional<Date> date(const std::string& text) const;

    const std::string& pattern() const { return pattern_; }
    const TimeZone& timeZone() const { return *zone_; }

    // "Sun, 13 Dec 2015 08:00:00 GMT"
    static constexpr const char* kHttpPattern = "EEE, dd MMM yyyy HH:mm:ss Z";
    static constexpr const char* kHttpPatternGmt = "EEE, dd MMM yyyy HH:mm:ss GMT";

    struct Token {
        char letter = 0;  // 0 for literal text
        int width = 0;
        std::string text;
    };

private:
    std::string pattern_;
    std::shared_ptr<const TimeZone> zone_;
    std::vector<Token> tokens_;
};

}  // namespace fnd
