#pragma once

#include "tools/resgen/BundleWriter.h"

namespace resgen {

// The small flat pictures of the feed, comments, profiles and chat: gender look (icons, title
// pill, location pin, separator, placeholder avatar, own comment bubble), the shapeshift badge
// and line, voice icons, like icons, comment bubbles and the skill menu icons.
void makeIconArt(BundleWriter& out);

}  // namespace resgen
