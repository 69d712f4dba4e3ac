#pragma once

#include "tools/resgen/BundleWriter.h"
#include "tools/resgen/VectorSource.h"

namespace resgen {

// The screens' icons drawn from the open icon set's outlines (tools/resgen/sources/svg/icons):
// tab bar, navigation, compose, chat input and panel, notifications, agreement, guide hands
// and the small gender, voice and location marks. Each at 1x and 2x, in the accent colour and
// greys (gender marks keep the gender colours).
void makeIconSetArt(BundleWriter& out, const VectorSource& vectors);

}  // namespace resgen
