#pragma once

#include <cstdint>
#include <string>

// A countdown as "HH:mm:ss" from whole seconds: hours past 24 stay hours, nothing below 0.
namespace tq {
std::string countdownText(int64_t seconds);
// The card countdown's label: `format` with its "%@" replaced by countdownText(seconds).
std::string countdownLabelText(const std::string& format, int64_t seconds);
}
