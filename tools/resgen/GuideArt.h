#pragma once

#include "tools/resgen/BundleWriter.h"

namespace resgen {

// First-use pictures: the chat screen's two steps ("guide_chat_1", "_2"), the composer's
// ("guide_send") and the profile's ("guide_mine"): a full-screen dimmed sheet with a short
// explanation (the composer's sheet without one: its coin sits higher or lower with the
// composer's mode, so the composer sets its card beside the coin); "guide_bg", the dimmed keyboard; and the buttons of the chat's second step, the
// lit skill item of each skill kind ("guide_chat_skill_clear", "_head", "_voice", "_name").
void makeGuideArt(BundleWriter& out);

constexpr double kGuideWidth = 375, kGuideHeight = 667;
constexpr double kSkillButtonWidth = 60, kSkillButtonHeight = 75;

}  // namespace resgen
