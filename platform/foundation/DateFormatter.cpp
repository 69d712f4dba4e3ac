/*
 * Splits a date pattern once, in the constructor, into field and literal tokens, then walks that
 * list in both directions. string breaks a moment into local calendar parts and appends a piece
 * per token; date runs a Scanner over the text, collects Fields and turns them into seconds at the
 * end. Both use the civil functions for the calendar and the zone for offsets.
 */
#include "platform/foundation/DateFormatter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/foundation/CivilTime.h"

namespace fnd {

namespace {

const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool isField(char c) { return std::strchr("yMdHhmsEZ", c) != nullptr; }

// Pads with zeros to at least width digits and does not cut longer numbers. The minus sign is not
// counted: -5 in width 4 gives "-0005".
void appendNumber(std::string& out, int64_t v, int width) {
    char buf[32];
    if (v < 0) std::snprintf(buf, sizeof buf, "-%0*lld", width, static_cast<long long>(-v));
    else std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(v));
    out += buf;
}

// Parts the pattern does not mention keep these defaults, so "HH:mm" alone gives a time on 1
// January 1970.
struct Fields {
    int64_t year = 1970;
    int month = 1, day = 1, hour = 0, minute = 0, second = 0;
    std::optional<int> offset;  // seconds east of UTC, when the text names one
};

// Reads the text from left to right, moving pos_ past what matched. pos_ must not pass the end, or
// compare in literal would throw. The text is held by reference and must outlive the scanner.
class Scanner {
public:
    explicit Scanner(const std::string& s) : s_(s) {}
    bool atEnd() const { return pos_ == s_.size(); }

    bool literal(const std::string& text) {
        if (s_.compare(pos_, text.size(), text) != 0) return false;
        pos_ += text.size();
        return true;
    }
    // Takes as many digits as allowed, but one is enough: "1530" under HHmm splits into 15 and 30,
    // while "930" under Hmm yields 93, which date refuses as an hour.
    bool number(int maxDigits, int64_t& out) {
        int digits = 0;
        out = 0;
        while (pos_ < s_.size() && digits < maxDigits && s_[pos_] >= '0' && s_[pos_] <= '9') {
            out = out * 10 + (s_[pos_++] - '0');
            ++digits;
        }
        return digits > 0;
    }
    bool name(const char* const* names, int count, int& index) {
        for (int i = 0; i < count; ++i)
            if (literal(names[i])) {
                index = i;
                return true;
            }
        return false;
    }
    // Accepts GMT or UTC with or without an offset after it, a lone Z, or a bare offset: "-03:30"
    // gives -(3 * 3600 + 30 * 60) = -12600.
    bool zone(int& offset) {
        offset = 0;
        bool named = literal("GMT") || literal("UTC");
        if (!named && literal("Z")) return true;
        if (pos_ >= s_.size() || (s_[pos_] != '+' && s_[pos_] != '-')) return named;
        int sign = s_[pos_++] == '-' ? -1 : 1;
        int64_t h, m = 0;
        size_t start = pos_;
        // number is content with one digit, so the distance moved is checked as well: "+8:00"
        // fails.
        if (!number(2, h) || pos_ - start != 2) return false;
        literal(":");
        size_t mstart = pos_;
        if (!number(2, m) || pos_ - mstart != 2) return false;
        if (h > 23 || m > 59) return false;
        offset = sign * static_cast<int>(h * 3600 + m * 60);
        return true;
    }

private:
    const std::string& s_;
    size_t pos_ = 0;
};

}  // namespace

DateFormatter::DateFormatter(std::string pattern, std::shared_ptr<const TimeZone> zone)
    : pattern_(std::move(pattern)), zone_(zone ? std::move(zone) : TimeZone::utc()) {
    const std::string& p = pattern_;
    auto literal = [&](const std::string& text) {
        if (!tokens_.empty() && tokens_.back().letter == 0) tokens_.back().text += text;
        else tokens_.push_back({0, 0, text});
    };
    bool gmt = false;
    for (size_t i = 0; i < p.size();) {
        // Tested before the field letters, or the M would be taken for a month.
        if (p.compare(i, 3, "GMT") == 0) {
            literal("GMT");
            gmt = true;
            i += 3;
        } else if (p[i] == '\'') {
            if (i + 1 < p.size() && p[i + 1] == '\'') {
                literal("'");
                i += 2;
                continue;
            }
            size_t close = p.find('\'', i + 1);
            // An unclosed quote runs to the end of the pattern.
            if (close == std::string::npos) close = p.size();
            literal(p.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (isField(p[i])) {
            size_t j = i;
            while (j < p.size() && p[j] == p[i]) ++j;
            tokens_.push_back({p[i], static_cast<int>(j - i), {}});
            i = j;
        } else {
            literal(std::string(1, p[i]));
            ++i;
        }
    }
    // Replaces even a zone the caller passed, so that the hours agree with the GMT in the text.
    if (gmt) zone_ = TimeZone::utc();
}

std::string DateFormatter::string(Date date) const {
    if (!std::isfinite(date.seconds)) return {};
    int offset = zone_->offsetAt(date.seconds);
    // The clamp keeps the cast within int64_t. floor, with floorDiv below, puts moments before
    // 1970 on the earlier day: -1 in UTC is 23:59:59 on 31 December 1969.
    int64_t local = static_cast<int64_t>(std::floor(std::clamp(date.seconds, -1e16, 1e16))) + offset;
    int64_t days = civil::floorDiv(local, 86400);
    int64_t secs = local - days * 86400;
    int64_t year;
    unsigned month, day;
    civil::civilFromDays(days, year, month, day);
    int hour = static_cast<int>(secs / 3600), minute = static_cast<int>(secs / 60 % 60), second = static_cast<int>(secs % 60);

    std::string out;
    for (const auto& t : tokens_) {
        switch (t.letter) {
            case 0: out += t.text; break;
            case 'y': appendNumber(out, t.width == 2 ? year % 100 : year, t.width); break;
            case 'M':
                if (t.width >= 3) out += kMonths[month - 1];
                else appendNumber(out, month, t.width);
                break;
            case 'd': appendNumber(out, day, t.width); break;
            case 'H': appendNumber(out, hour, t.width); break;
            case 'h': appendNumber(out, hour % 12 == 0 ? 12 : hour % 12, t.width); break;
            case 'm': appendNumber(out, minute, t.width); break;
            case 's': appendNumber(out, second, t.width); break;
            case 'E': out += kWeekdays[civil::weekday(days)]; break;
            case 'Z': {
                // The sign comes off first, so hours and minutes divide as positive numbers:
                // -12600 becomes "-0330".
                int a = offset < 0 ? -offset : offset;
                out += offset < 0 ? '-' : '+';
                appendNumber(out, a / 3600, 2);
                appendNumber(out, a / 60 % 60, 2);
                break;
            }
        }
    }
    return out;
}

std::optional<Date> DateFormatter::date(const std::string& text) const {
    Scanner in(text);
    Fields f;
    for (const auto& t : tokens_) {
        int64_t n = 0;
        int index = 0;
        // A one-letter field still reads two digits, so "d" accepts both 7 and 13.
        const int digits = t.width < 2 ? 2 : t.width;
        switch (t.letter) {
            case 0:
                if (!in.literal(t.text)) return std::nullopt;
                break;
            case 'y':
                if (!in.number(t.width == 2 ? 2 : 4, n)) return std::nullopt;
                f.year = t.width == 2 ? 2000 + n : n;
                break;
            case 'M':
                if (t.width >= 3) {
                    if (!in.name(kMonths, 12, index)) return std::nullopt;
                    f.month = index + 1;
                } else {
                    if (!in.number(digits, n) || n < 1 || n > 12) return std::nullopt;
                    f.month = static_cast<int>(n);
                }
                break;
            case 'd':
                if (!in.number(digits, n) || n < 1 || n > 31) return std::nullopt;
                f.day = static_cast<int>(n);
                break;
            case 'H':
                if (!in.number(digits, n) || n > 23) return std::nullopt;
                f.hour = static_cast<int>(n);
                break;
            case 'h':
                if (!in.number(digits, n) || n < 1 || n > 12) return std::nullopt;
                // 12 becomes 0, so this field yields hours 0 to 11.
                f.hour = static_cast<int>(n % 12);
                break;
            case 'm':
                if (!in.number(digits, n) || n > 59) return std::nullopt;
                f.minute = static_cast<int>(n);
                break;
            case 's':
                if (!in.number(digits, n) || n > 59) return std::nullopt;
                f.second = static_cast<int>(n);
                break;
            case 'E':
                // The name must be a known weekday, but the date comes from the other fields.
                if (!in.name(kWeekdays, 7, index)) return std::nullopt;
                break;
            case 'Z': {
                int offset;
                if (!in.zone(offset)) return std::nullopt;
                f.offset = offset;
                break;
            }
        }
    }
    if (!in.atEnd()) return std::nullopt;
    // Checked after the loop, since the day may come before the month and year: 29 Feb 2015 is
    // refused, 29 Feb 2016 accepted.
    if (f.day > static_cast<int>(civil::daysInMonth(f.year, static_cast<unsigned>(f.month)))) return std::nullopt;
    int64_t days = civil::daysFromCivil(f.year, static_cast<unsigned>(f.month), static_cast<unsigned>(f.day));
    double local = static_cast<double>(days * 86400 + f.hour * 3600 + f.minute * 60 + f.second);
    // An offset in the text wins over the formatter's zone: 08:00 with +0800 is 28800 - 28800,
    // midnight UTC.
    if (f.offset) return Date{local - *f.offset};
    return Date{zone_->utcFromLocal(local)};
}

}  // namespace fnd
