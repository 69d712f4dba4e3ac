#pragma once

#include <memory>
#include <optional>
#include <string>

// The server clock as the records see it. The model sits below the service layer, so the
// clock (YVTimeSystem) installs itself here when it is made. Without a clock no server time
// has arrived yet, and every time counts as passed.
class TQServerTime {
public:
    virtual ~TQServerTime() = default;
    // YES when the time string has passed on the server clock (a missing time has passed).
    virtual bool curDateStrMoreThanDateStr(const std::optional<std::string>& time) const = 0;

    // The installed clock, or nothing.
    static std::shared_ptr<TQServerTime> current();
    static void install(std::shared_ptr<TQServerTime> clock);
    // Whether `time` has passed on the installed clock (YES without a clock).
    static bool hasPassed(const std::optional<std::string>& time);
};
