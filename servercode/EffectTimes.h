#pragma once

#include <string>

#include "platform/backend/protocol/Message.h"
#include "platform/foundation/DateFormatter.h"

namespace servercode {

using backend::Json;

// The app's time texts ("yyyy-MM-dd HH:mm:ss" in the zone its records are written in), made
// by the service's clock: fixed width, so the text order is the time order, and an effect runs
// while its end date's text sorts after now's.
class EffectTimes {
public:
    explicit EffectTimes(const std::string& zoneName);
    // The zone the app writes them in: the setting "stored_time_zone" (by default Asia/Shanghai).
    static std::string storedZone();
    std::string textAt(double seconds) const;
    static bool isTimeText(const std::string& text);
    // Whether the effect whose end date is `fields[endKey]` still runs at `nowText`: an absent
    // end date, or one that is not later, has passed.
    static bool running(const Json& fields, const char* endKey, const std::string& nowText);

private:
    fnd::DateFormatter formatter_;
};

}  // namespace servercode
