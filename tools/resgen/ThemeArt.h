#pragma once

#include "platform/ui/geometry/Geometry.h"
#include "tools/resgen/BundleWriter.h"

namespace resgen {

// Built-in theme pictures: "theme_channel_<n>.jpg" (1…50, a channel head) and
// "theme_dynamic_<n>.jpg" (1…10, the backdrop of an activity), in the pixel sizes the
// picture scaling fits user photos into. White text lies over them, so pale scenes are dimmed
// until the area under the text is dark enough for it.
void makeThemeArt(BundleWriter& out);

constexpr int kChannelThemes = 50, kActivityThemes = 10;
constexpr double kThemeWidth = 750, kChannelThemeHeight = 328, kActivityThemeHeight = 1334;

// Where white text lies on a theme, in parts of its width and height. An activity theme fills
// a feed row and the head of the activity page by aspect fill: the row shows its middle, the
// page's head labels and text reach from under a third to three quarters down as it folds.
// A channel head shows white names and counts over nearly all of it.
inline const ui::Rect kActivityTextArea{0.03, 0.27, 0.94, 0.5};
inline const ui::Rect kChannelTextArea{0.03, 0.08, 0.94, 0.84};

}  // namespace resgen
