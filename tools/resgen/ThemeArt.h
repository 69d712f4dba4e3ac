#pragma once

#include "tools/resgen/BundleWriter.h"

namespace resgen {

// Built-in theme pictures: "theme_channel_<n>.jpg" (1…50, a channel head) and
// "theme_dynamic_<n>.jpg" (1…10, the backdrop of an activity), in the pixel sizes the
// picture scaling fits user photos into.
void makeThemeArt(BundleWriter& out);

constexpr int kChannelThemes = 50, kActivityThemes = 10;
constexpr double kThemeWidth = 750, kChannelThemeHeight = 328, kActivityThemeHeight = 1334;

}  // namespace resgen
