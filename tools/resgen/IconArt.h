#pragma once

#include "tools/resgen/BundleWriter.h"

namespace resgen {

// The small flat pictures drawn without the icon set: gender look (title pill, separator,
// placeholder avatar, own comment bubble), the shapeshift badge and line, like icons, comment
// bubbles and the skill menu icons.
void makeIconArt(BundleWriter& out);

}  // namespace resgen
