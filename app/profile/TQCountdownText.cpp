/*
 * Formats countdowns without wrapping hours into days: 93784 seconds gives "26:03:04".
 */
#include "app/profile/TQCountdownText.h"

#include <cstdio>

namespace tq {

std::string countdownText(int64_t seconds) {
    if (seconds < 0) seconds = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

std::string countdownLabelText(const std::string& format, int64_t seconds) {
    std::string text = format;
    // Replaces the first "%@" alone; a format without one comes back unchanged.
    if (auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, countdownText(seconds));
    return text;
}

}  // namespace tq
