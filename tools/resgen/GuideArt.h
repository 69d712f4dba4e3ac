#pragma once

#include "tools/resgen/BundleWriter.h"

namespace resgen {

// The chat screen's first-use pictures for the four skill kinds, "guide_chat_skill_clear",
// "_head", "_voice" and "_name": a full-screen dimmed sheet with a short explanation.
void makeGuideArt(BundleWriter& out);

constexpr double kGuideWidth = 375, kGuideHeight = 667;

}  // namespace resgen
