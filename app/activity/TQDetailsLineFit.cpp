#include "app/activity/TQDetailsLineFit.h"

#include <vector>

#include "platform/ui/text/TextLayout.h"

namespace {

constexpr const char* kSeparator = "·";
constexpr const char* kEllipsis = "…";

bool fits(const std::string& text, const ui::Font& font, double width) {
    return ui::textSize(text, font).width <= width;
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Byte offsets at which a character starts, and the end: the places a text may be cut.
std::vector<size_t> cutPoints(const std::string& text) {
    std::vector<size_t> points;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) points.push_back(i);
    points.push_back(text.size());
    return points;
}

// The longest start of `part` (at least none of it) that, cut with an ellipsis and set
// between `before` and `after`, fits; the line with none of `part` kept when nothing fits.
std::string longestFitting(const std::string& before, const std::string& part, const std::string& after,
                           const ui::Font& font, double width) {
    auto points = cutPoints(part);
    auto line = [&](size_t keep) { return before + part.substr(0, points[keep]) + kEllipsis + after; };
    // Characters kept: 0 .. points.size() - 2 (keeping them all is no cut).
    size_t low = 0, high = points.size() - 1;
    while (high - low > 1) {
        size_t mid = (low + high) / 2;
        if (fits(line(mid), font, width)) low = mid;
        else high = mid;
    }
    return line(low);
}

}  // namespace

std::string TQDetailsLineFit::fit(const std::string& details, const std::string& commentNumStr, const ui::Font& font,
                                  double width) {
    if (fits(details, font, width)) return details;
    const size_t lastSeparator = details.rfind(kSeparator);
    if (lastSeparator == std::string::npos) return details;
    // The time is the part after the last separator (no time text has one); the count ends
    // what is before it, and a city, which may hold separators of its own, comes first.
    const std::string time = details.substr(lastSeparator);
    const std::string head = details.substr(0, lastSeparator);
    std::string city, count = head;
    const std::string countWithSeparator = kSeparator + commentNumStr;
    if (!commentNumStr.empty() && head.size() > countWithSeparator.size() && endsWith(head, countWithSeparator)) {
        city = head.substr(0, head.size() - countWithSeparator.size());
        count = countWithSeparator;
    }

    if (!city.empty()) {
        std::string cutCity = longestFitting("", city, count + time, font, width);
        if (fits(cutCity, font, width)) return cutCity;
        // Not even an ellipsis for the city leaves room: the line goes on without it.
        count = commentNumStr;
    }
    std::string cutCount = longestFitting("", count, time, font, width);
    if (fits(cutCount, font, width)) return cutCount;
    return time.substr(std::string(kSeparator).size());
}
