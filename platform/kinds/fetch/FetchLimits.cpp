/*
 * Reads each limit from the settings on every call and replaces unusable values with the default,
 * so callers need no checks of their own.
 */
#include "platform/kinds/fetch/FetchLimits.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Settings.h"

namespace kinds {

namespace {

// Far past any file this app fetches, and still a size_t on every machine.
constexpr double kLargestCap = 1024.0 * 1024 * 1024 * 1024;

double setting(const char* key, double fallback) { return fnd::Settings::shared()->getDouble(key, fallback); }

}  // namespace

size_t FetchLimits::maxBytes(RemoteKind kind) {
    const bool image = kind == RemoteKind::Image;
    const double fallback = image ? kDefaultImageMaxBytes : kDefaultVoiceMaxBytes;
    double value = setting(image ? "remote_image_max_bytes" : "remote_voice_max_bytes", fallback);
    // Tested before the cast, which has no defined result for NaN or negative values. 0.5 falls
    // back too, as it would become 0 bytes; 1500.7 becomes 1500.
    if (!std::isfinite(value) || value < 1) value = fallback;
    return static_cast<size_t>(std::min(value, kLargestCap));
}

double FetchLimits::timeoutSeconds() {
    double value = setting("remote_fetch_timeout_seconds", kDefaultTimeoutSeconds);
    return std::isfinite(value) && value > 0 ? value : kDefaultTimeoutSeconds;
}

double FetchLimits::failureSeconds() {
    double value = setting("remote_fetch_failure_seconds", kDefaultFailureSeconds);
    // Unlike the timeout, 0 is accepted: no failure is then recent enough to block a new request.
    return std::isfinite(value) && value >= 0 ? value : kDefaultFailureSeconds;
}

}  // namespace kinds
