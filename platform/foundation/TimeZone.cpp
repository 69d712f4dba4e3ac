/*
 * Answers how far local time lies from UTC at a given instant, and turns local time back into UTC.
 * A zone comes from a compiled zoneinfo file, a POSIX rule text or a fixed offset. It ends up as a
 * sorted list of transitions, an offset for the time before them and an optional rule for the time
 * after. Bytes and readHeader walk the file in its stored order, RuleParser reads the rule text,
 * and offsetAt chooses between list and rule. Stored offsets are seconds east of UTC, the opposite
 * of the sign in POSIX text.
 */
#include "platform/foundation/TimeZone.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "platform/foundation/CivilTime.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"

namespace fnd {

namespace {

constexpr const char* kZoneRoot = "/usr/share/zoneinfo";
constexpr size_t kMaxZoneFile = 1 << 20;

// When a POSIX rule changes between standard and daylight time.
struct RuleDate {
    char kind = 'M';  // 'M' month.week.day, 'J' julian 1..365 without Feb 29, 'D' zero-based day
    int month = 0, week = 0, day = 0;
    int time = 7200;  // seconds after local midnight
};

}  // namespace

struct TimeZone::Rule {
    int stdOffset = 0;  // seconds east of UTC
    bool hasDst = false;
    int dstOffset = 0;
    RuleDate start, end;
};

namespace {

// Reads texts such as EST5EDT,M3.2.0,M11.1.0 from left to right. The helpers move pos_ past what
// they accept, and parse gives up at the first one that fails. s_ is a reference, so the string
// must outlive the parser.
class RuleParser {
public:
    explicit RuleParser(const std::string& s) : s_(s) {}

    std::optional<TimeZone::Rule> parse() {
        TimeZone::Rule rule;
        int west;
        if (!name() || !offset(west)) return std::nullopt;
        // POSIX counts west as positive: EST5 gives west = 18000 and so stdOffset = -18000.
        rule.stdOffset = -west;
        if (atEnd()) return rule;
        if (!name()) return std::nullopt;
        rule.hasDst = true;
        // Daylight time is one hour ahead of standard time unless the text states its own offset.
        rule.dstOffset = rule.stdOffset + 3600;
        if (!atEnd() && peek() != ',') {
            if (!offset(west)) return std::nullopt;
            rule.dstOffset = -west;
        }
        if (atEnd()) {  // no dates: the rules of the United States, as POSIX suggests
            // The second Sunday of March and the first Sunday of November, both at 02:00 local
            // time.
            rule.start = {'M', 3, 2, 0, 7200};
            rule.end = {'M', 11, 1, 0, 7200};
            return rule;
        }
        if (!take(',') || !date(rule.start) || !take(',') || !date(rule.end) || !atEnd()) return std::nullopt;
        return rule;
    }

private:
    bool atEnd() const { return pos_ >= s_.size(); }
    char peek() const { return atEnd() ? '\0' : s_[pos_]; }
    bool take(char c) {
        if (peek() != c) return false;
        ++pos_;
        return true;
    }
    bool name() {
        size_t start = pos_;
        if (take('<')) {
            while (!atEnd() && peek() != '>') ++pos_;
            return take('>') && pos_ - start >= 3;
        }
        while (std::isalpha(static_cast<unsigned char>(peek()))) ++pos_;
        return pos_ - start >= 3;
    }
    bool number(int& out, int maxDigits) {
        int digits = 0;
        out = 0;
        // The digit limit keeps out from overflowing; further digits stay unread for the next step
        // to deal with.
        while (std::isdigit(static_cast<unsigned char>(peek())) && digits < maxDigits) {
            out = out * 10 + (s_[pos_++] - '0');
            ++digits;
        }
        return digits > 0;
    }
    // [+-]hh[:mm[:ss]] as seconds.
    bool offset(int& seconds) {
        int sign = 1;
        if (take('-')) sign = -1;
        else take('+');
        int h, m = 0, sec = 0;
        // Change times in date are read here too, so hours may pass 24 or be negative: /-1 means
        // 23:00 on the day before.
        if (!number(h, 3) || h > 167) return false;
        if (take(':')) {
            if (!number(m, 2) || m > 59) return false;
            if (take(':') && (!number(sec, 2) || sec > 59)) return false;
        }
        seconds = sign * (h * 3600 + m * 60 + sec);
        return true;
    }
    bool date(RuleDate& d) {
        if (take('M')) {
            d.kind = 'M';
            if (!number(d.month, 2) || !take('.') || !number(d.week, 1) || !take('.') || !number(d.day, 1)) return false;
            if (d.month < 1 || d.month > 12 || d.week < 1 || d.week > 5 || d.day > 6) return false;
        } else if (take('J')) {
            d.kind = 'J';
            if (!number(d.day, 3) || d.day < 1 || d.day > 365) return false;
        } else {
            d.kind = 'D';
            if (!number(d.day, 3) || d.day > 365) return false;
        }
        d.time = 7200;
        if (take('/')) return offset(d.time);
        return true;
    }

    const std::string& s_;
    size_t pos_ = 0;
};

// Seconds since the epoch of local midnight (as if UTC) of the rule's day in `year`.
int64_t ruleDay(const RuleDate& d, int64_t year) {
    int64_t jan1 = civil::daysFromCivil(year, 1, 1);
    // Under 'J', day 60 is 1 March in every year, so from there on a leap year adds one day to
    // step over 29 February.
    if (d.kind == 'J') return (jan1 + d.day - 1 + (civil::isLeapYear(year) && d.day >= 60 ? 1 : 0)) * 86400;
    if (d.kind == 'D') return (jan1 + d.day) * 86400;
    int64_t first = civil::daysFromCivil(year, static_cast<unsigned>(d.month), 1);
    // The first matching weekday, then whole weeks on. Week 5 means the last one and may
    // overshoot: for M10.5.0 in 2024 the month starts on a Tuesday, giving 1 + 5 + 28 = 34, which
    // the loop below brings back to 27.
    int64_t day = 1 + (d.day - civil::weekday(first) + 7) % 7 + (d.week - 1) * 7;
    int64_t length = civil::daysInMonth(year, static_cast<unsigned>(d.month));
    while (day > length) day -= 7;
    return (first + day - 1) * 86400;
}

class Bytes {
public:
    explicit Bytes(const Data& d) : d_(d) {}
    // Subtracting, rather than adding n to pos_, keeps a huge n from wrapping around.
    bool has(size_t n) const { return pos_ <= d_.size() && d_.size() - pos_ >= n; }
    bool skip(size_t n) {
        if (!has(n)) return false;
        pos_ += n;
        return true;
    }
    int64_t be(size_t n) {  // callers check has() first
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i) v = (v << 8) | d_[pos_ + i];
        pos_ += n;
        // Four-byte values are signed, so 0xFFFFB9B0 has to come out as -18000 and not as a large
        // positive number.
        if (n == 4) return static_cast<int32_t>(static_cast<uint32_t>(v));
        return static_cast<int64_t>(v);
    }
    size_t pos() const { return pos_; }
    const Data& data() const { return d_; }

private:
    const Data& d_;
    size_t pos_ = 0;
};

struct Header {
    char version = 0;
    uint32_t isut = 0, isstd = 0, leap = 0, time = 0, type = 0, chars = 0;
};

bool readHeader(Bytes& b, Header& h) {
    if (!b.has(44)) return false;
    const Data& d = b.data();
    size_t p = b.pos();
    if (d[p] != 'T' || d[p + 1] != 'Z' || d[p + 2] != 'i' || d[p + 3] != 'f') return false;
    h.version = static_cast<char>(d[p + 4]);
    // Steps over the magic, the version and 15 reserved bytes. The six counts follow, and since be
    // moves the position, they must be read in this order.
    b.skip(20);
    h.isut = static_cast<uint32_t>(b.be(4));
    h.isstd = static_cast<uint32_t>(b.be(4));
    h.leap = static_cast<uint32_t>(b.be(4));
    h.time = static_cast<uint32_t>(b.be(4));
    h.type = static_cast<uint32_t>(b.be(4));
    h.chars = static_cast<uint32_t>(b.be(4));
    // named reads offsets[0], so there must be at least one type. The upper limits bound the
    // vectors sized from these counts; a negative count turns into a huge unsigned one and fails
    // here.
    return h.type >= 1 && h.type <= 256 && h.time <= 100000 && h.leap <= 100000 && h.chars <= 100000 &&
           h.isut <= 256 && h.isstd <= 256;
}

size_t blockSize(const Header& h, size_t timeSize) {
    // Each transition takes a time and a one-byte type index, each type six bytes, each leap
    // second a time and a four-byte correction.
    return size_t{h.time} * timeSize + h.time + size_t{h.type} * 6 + h.chars + size_t{h.leap} * (timeSize + 4) +
           h.isstd + h.isut;
}

bool validName(const std::string& name) {
    // With no leading slash and no double dots, the name cannot climb out of kZoneRoot by its
    // spelling.
    if (name.empty() || name.size() > 255 || name.front() == '/' || name.find("..") != std::string::npos) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '/' && c != '_' && c != '-' && c != '+') return false;
    return true;
}

}  // namespace

TimeZone::TimeZone() = default;
TimeZone::~TimeZone() = default;

std::shared_ptr<const TimeZone> TimeZone::named(const std::string& name) {
    if (name == "UTC" || name == "GMT") return utc();
    if (!validName(name)) return nullptr;
    auto file = paths::readFile(std::string(kZoneRoot) + "/" + name);
    if (!file || file->size() > kMaxZoneFile) return nullptr;
    Bytes b(*file);
    Header h;
    if (!readHeader(b, h)) return nullptr;
    size_t timeSize = 4;
    if (h.version >= '2') {  // skip the 32-bit block; the 64-bit one follows with its own header
        // The first header's counts give the size of the block to skip; the second call then
        // overwrites them with those of the 64-bit block.
        if (!b.skip(blockSize(h, 4)) || !readHeader(b, h)) return nullptr;
        timeSize = 8;
    }
    // This one check covers the be calls below, which do not test for the end themselves.
    if (!b.has(blockSize(h, timeSize))) return nullptr;
    auto zone = std::make_shared<TimeZone>();
    zone->name_ = name;
    std::vector<int64_t> times(h.time);
    std::vector<uint8_t> indexes(h.time);
    for (auto& t : times) t = b.be(timeSize);
    for (auto& i : indexes) i = static_cast<uint8_t>(b.be(1));
    std::vector<int32_t> offsets(h.type);
    std::vector<bool> dst(h.type);
    for (uint32_t i = 0; i < h.type; ++i) {
        offsets[i] = static_cast<int32_t>(b.be(4));
        dst[i] = b.be(1) != 0;
        b.skip(1);
    }
    for (size_t i = 0; i < times.size(); ++i) {
        // offsetAt does a binary search, so times must strictly increase; an index beyond the
        // types would read past offsets.
        if (indexes[i] >= h.type || (i > 0 && times[i] <= times[i - 1])) return nullptr;
        zone->transitions_.push_back(times[i]);
        zone->transitionOffsets_.push_back(offsets[indexes[i]]);
    }
    // The first type holds before the first transition, and throughout if the zone has neither
    // transitions nor a rule.
    zone->initialOffset_ = offsets[0];
    // Skips what is left of the block after the times, indexes and types, so that the position
    // lands on the footer's opening newline.
    b.skip(blockSize(h, timeSize) - h.time * (timeSize + 1) - size_t{h.type} * 6);
    // The footer: a POSIX rule for every instant after the last transition.
    if (timeSize == 8 && b.has(2) && b.data()[b.pos()] == '\n') {
        const Data& d = b.data();
        // The rule text stands between two newlines. If it does not parse, the zone is still
        // returned, and its last known offset simply carries on.
        auto end = std::find(d.begin() + static_cast<std::ptrdiff_t>(b.pos()) + 1, d.end(), '\n');
        std::string footer(d.begin() + static_cast<std::ptrdiff_t>(b.pos()) + 1, end);
        if (!footer.empty())
            if (auto rule = RuleParser(footer).parse()) zone->rule_ = std::make_shared<Rule>(*rule);
    }
    return zone;
}

std::shared_ptr<const TimeZone> TimeZone::fixed(int offsetSeconds, std::string name) {
    auto zone = std::make_shared<TimeZone>();
    zone->initialOffset_ = offsetSeconds;
    // An unnamed zone at 3600 seconds is called UTC3600.
    zone->name_ = name.empty() ? "UTC" + std::to_string(offsetSeconds) : std::move(name);
    return zone;
}

std::shared_ptr<const TimeZone> TimeZone::utc() { return fixed(0, "UTC"); }

std::shared_ptr<const TimeZone> TimeZone::posix(const std::string& text) {
    auto rule = RuleParser(text).parse();
    if (!rule) return nullptr;
    auto zone = std::make_shared<TimeZone>();
    zone->name_ = text;
    // With no transitions, finite instants go to the rule; this offset answers only for infinite
    // or NaN input.
    zone->initialOffset_ = rule->stdOffset;
    zone->rule_ = std::make_shared<Rule>(*rule);
    return zone;
}

std::shared_ptr<const TimeZone> TimeZone::device() {
    std::string setting = Settings::shared()->get("time_zone");
    if (!setting.empty())
        if (auto zone = named(setting)) return zone;
    if (const char* tz = std::getenv("TZ")) {
        std::string text = tz;
        if (!text.empty() && text.front() == ':') text.erase(0, 1);
        // A zone file wins over a rule text. CET-1CEST,M3.5.0,M10.5.0/3 contains commas, which
        // validName refuses, so it goes on to posix.
        if (auto zone = named(text)) return zone;
        if (auto zone = posix(text)) return zone;
    }
    return utc();
}

int TimeZone::ruleOffset(int64_t t) const {
    const Rule& r = *rule_;
    if (!r.hasDst) return r.stdOffset;
    // The rule's year is the local one in standard time, which around New Year can differ from the
    // UTC year.
    int64_t days = civil::floorDiv(t + r.stdOffset, 86400);
    int64_t year;
    unsigned month, day;
    civil::civilFromDays(days, year, month, day);
    // The start is given in standard time and the end in daylight time, so each subtracts the
    // offset in force just before it. For New York in 2024 that is 10 March 07:00 UTC and 3
    // November 06:00 UTC.
    int64_t start = ruleDay(r.start, year) + r.start.time - r.stdOffset;
    int64_t end = ruleDay(r.end, year) + r.end.time - r.dstOffset;
    // South of the equator daylight time spans New Year, so start comes after end and only the
    // stretch from end to start is standard time.
    bool inDst = start < end ? (t >= start && t < end) : !(t >= end && t < start);
    return inDst ? r.dstOffset : r.stdOffset;
}

int TimeZone::offsetAt(double utcSeconds) const {
    if (!std::isfinite(utcSeconds)) return initialOffset_;
    // Converting a double outside the int64_t range is undefined, hence the clamp first. floor
    // puts -0.5 in second -1, where a plain cast would give 0.
    int64_t t = static_cast<int64_t>(std::floor(std::clamp(utcSeconds, -1e17, 1e17)));
    if (transitions_.empty() || t >= transitions_.back()) {
        if (rule_) return ruleOffset(t);
        return transitions_.empty() ? initialOffset_ : transitionOffsets_.back();
    }
    // Finds the first transition after t; the one before it is in force. With transitions at 100
    // and 200, t = 100 finds 200 and uses entry 0, so a new offset applies from its very second.
    auto it = std::upper_bound(transitions_.begin(), transitions_.end(), t);
    if (it == transitions_.begin()) return initialOffset_;
    return transitionOffsets_[static_cast<size_t>(it - transitions_.begin() - 1)];
}

double TimeZone::utcFromLocal(double localSeconds) const {
    // Looking up local time as if it were UTC can hit the wrong side of a change, so the guess is
    // looked up again. For 05:00 in New York on 10 March 2024, the first offset of -5 hours gives
    // 10:00 UTC; there it is -4 hours, which gives 09:00, and the check below confirms it.
    double guess = localSeconds - offsetAt(localSeconds);
    double t = localSeconds - offsetAt(guess);
    return localSeconds - offsetAt(t) == t ? t : localSeconds - offsetAt(localSeconds - offsetAt(t));
}

}  // namespace fnd
