#pragma once

#include "tools/resgen/BundleWriter.h"

namespace resgen {

// The chat kit's small pictures: the avatar frame placeholder, the speaker animation frames of
// voice bubbles on either side and the failed-send mark.
void makeChatKitArt(BundleWriter& out);

}  // namespace resgen
