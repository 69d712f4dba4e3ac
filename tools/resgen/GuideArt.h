#pragma once

#include "tools/resgen/BundleWriter.h"

namespace resgen {

// First-use pictures: the chat screen's for the four skill kinds ("guide_chat_skill_clear",
// "_head", "_voice", "_name") and its two steps ("guide_chat_1", "_2"), the composer's
// ("guide_send") and the profile's ("guide_mine"): a full-screen dimmed sheet with a short
// explanation; and "guide_bg", the dimmed keyboard.
void makeGuideArt(BundleWriter& out);

constexpr double kGuideWidth = 375, kGuideHeight = 667;

}  // namespace resgen
