#pragma once

#include <string>

#include "tools/resgen/BundleWriter.h"

namespace resgen {

// The small flat pictures drawn without the icon set: gender look (title pill, separator,
// placeholder avatar, own comment bubble), the shapeshift badge and line, like icons, comment
// bubbles and the skill menu icons.
void makeIconArt(BundleWriter& out);

// One skill menu icon ("skill_clear", "skill_head", "skill_voice", "skill_name"); else nothing.
ui::ImagePtr skillMenuIcon(const std::string& name);

}  // namespace resgen
