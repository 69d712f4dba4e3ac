#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fnd {

// A time zone read from the system zone database (/usr/share/zoneinfo, TZif files), or a
// fixed offset. Immutable once made, so one zone can serve any number of threads; nothing
// here touches the process-wide TZ.
class TimeZone {
public:
    // Nothing when the name is not a zone the system knows.
    static std::shared_ptr<const TimeZone> named(const std::string& name);
    static std::shared_ptr<const TimeZone> fixed(int offsetSeconds, std::string name = {});
    static std::shared_ptr<const TimeZone> utc();
    // The device zone: setting "time_zone", else the TZ environment variable, else UTC.
    static std::shared_ptr<const TimeZone> device();
    // A POSIX TZ rule such as "CST-8" or "EST5EDT,M3.2.0,M11.1.0"; nothing when malformed.
    static std::shared_ptr<const TimeZone> posix(const std::string& rule);

    const std::string& name() const { return name_; }
    int offsetAt(double utcSeconds) const;        // seconds east of UTC
    double utcFromLocal(double localSeconds) const;  // wall-clock seconds in this zone -> UTC

    struct Rule;  // a parsed POSIX rule
    TimeZone();
    ~TimeZone();

private:
    int ruleOffset(int64_t t) const;
    std::string name_;
    std::vector<int64_t> transitions_;
    std::vector<int32_t> transitionOffsets_;
    int32_t initialOffset_ = 0;
    std::shared_ptr<const Rule> rule_;  // after the last transition
};

}  // namespace fnd
