/*
 * Writes moments as fixed-width text in one time zone, and checks and compares such texts. The
 * zone name comes from a setting, with a default when that is empty, and is resolved once, when an
 * EffectTimes is made.
 */
#include "servercode/EffectTimes.h"

#include <cctype>
#include <cmath>

#include "platform/foundation/Settings.h"

namespace servercode {

namespace {
std::shared_ptr<const fnd::TimeZone> zoneNamed(const std::string& name) {
    if (auto zone = fnd::TimeZone::named(name)) return zone;
    // Without a zone database: the app's default zone has kept one offset since 1991.
    return fnd::TimeZone::fixed(8 * 3600, name);
}
}  // namespace

std::string EffectTimes::storedZone() {
    std::string zone = fnd::Settings::shared()->get("stored_time_zone");
    return zone.empty() ? "Asia/Shanghai" : zone;
}

EffectTimes::EffectTimes(const std::string& zoneName) : formatter_("yyyy-MM-dd HH:mm:ss", zoneNamed(zoneName)) {}

std::string EffectTimes::textAt(double seconds) const { return formatter_.string(fnd::Date{std::floor(seconds)}); }

bool EffectTimes::isTimeText(const std::string& text) {
    static constexpr const char* kForm = "dddd-dd-dd dd:dd:dd";
    if (text.size() != 19) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (kForm[i] == 'd' ? !digit : text[i] != kForm[i]) return false;
    }
    return true;
}

bool EffectTimes::running(const Json& fields, const char* endKey, const std::string& nowText) {
    auto end = fields.find(endKey);
    // Plain string comparison gives time order because the text runs from year to second at fixed
    // width, provided both are in the same zone. An end equal to now no longer runs, nor does one
    // that is missing or not a string.
    return end != fields.end() && end->is_string() && end->get_ref<const std::string&>() > nowText;
}

}  // namespace servercode
