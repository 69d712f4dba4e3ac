#include "app/activity/TQDetailsLineFit.h"

#include <algorithm>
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

// The longest start of `part`, of at least `atLeast` characters, that, cut with an ellipsis
// and set before `after`, fits; the line with `atLeast` characters when nothing longer fits.
std::string longestFitting(const std::string& part, size_t atLeast, const std::string& after, const ui::Font& font,
                           double width) {
    auto points = cutPoints(part);
    auto line = [&](size_t keep) { return part.substr(0, points[keep]) + kEllipsis + after; };
    // Characters kept: atLeast .. points.size() - 2 (keeping them all is no cut).
    size_t low = std::min(atLeast, points.size() - 1), high = points.size() - 1;
    while (high - low > 1) {
        size_t mid = (low + high) / 2;
        if (fits(line(mid), font, width)) low = mid;
        else high = mid;
    }
    return line(low);
}

// The parts of a details line: the time after the last separator (no time text has one), the
// count before it and a city, which may hold separators of its own, before that.
struct Parts {
    std::string city, count, time;  // count and time with their leading separator
};

Parts split(const std::string& details, const std::string& commentNumStr) {
    Parts parts;
    const size_t lastSeparator = details.rfind(kSeparator);
    parts.time = details.substr(lastSeparator);
    parts.count = details.substr(0, lastSeparator);
    const std::string countWithSeparator = kSeparator + commentNumStr;
    if (!commentNumStr.empty() && parts.count.size() > countWithSeparator.size() &&
        endsWith(parts.count, countWithSeparator)) {
        parts.city = parts.count.substr(0, parts.count.size() - countWithSeparator.size());
        parts.count = countWithSeparator;
    }
    return parts;
}

// The line with the count and the time whole and the city as long as fits, never shorter
// than its first characters; empty when that does not fit.
std::string withCityKept(const Parts& parts, const ui::Font& font, double width) {
    const std::string whole = parts.city + parts.count + parts.time;
    if (fits(whole, font, width)) return whole;
    if (parts.city.empty()) return {};
    const size_t cityLength = cutPoints(parts.city).size() - 1;
    if (cityLength <= TQDetailsLineFit::kCityKeeps) return {};
    std::string cut = longestFitting(parts.city, TQDetailsLineFit::kCityKeeps, parts.count + parts.time, font, width);
    return fits(cut, font, width) ? cut : std::string();
}

}  // namespace

TQDetailsLineFit::Fitted TQDetailsLineFit::fit(const std::string& details, const std::string& commentNumStr,
                                               const ui::Font& font, double width) {
    if (fits(details, font, width) || details.rfind(kSeparator) == std::string::npos) return {details, font};
    const Parts parts = split(details, commentNumStr);

    // Smaller steps of the font until the line reads with its count, its time and the start
    // of its city.
    const double minimum = font.pointSize() * kMinimumScale;
    for (double size = font.pointSize();; size -= kScaleStep) {
        const ui::Font smaller = font.withSize(std::max(size, minimum));
        if (auto line = withCityKept(parts, smaller, width); !line.empty()) return {line, smaller};
        if (size <= minimum) break;
    }

    // Not even so: the city gives what it has left, then the count; the time stays whole.
    const ui::Font smaller = font.withSize(minimum);
    std::string count = parts.count;
    if (!parts.city.empty()) {
        std::string cutCity = longestFitting(parts.city, 0, count + parts.time, smaller, width);
        if (fits(cutCity, smaller, width)) return {cutCity, smaller};
        // Not even an ellipsis for the city leaves room: the line goes on without it.
        count = commentNumStr;
    }
    std::string cutCount = longestFitting(count, 0, parts.time, smaller, width);
    if (fits(cutCount, smaller, width)) return {cutCount, smaller};
    return {parts.time.substr(std::string(kSeparator).size()), smaller};
}
