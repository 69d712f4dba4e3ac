#pragma once

#include <string>
#include <vector>

#include "tools/resgen/BundleWriter.h"
#include "tools/resgen/CardCatalogue.h"

namespace resgen {

// Headwear animation frames "<tag>_01.png" … "<tag>_10.png" for every headwear tag of the
// seeded headwear cards. The frames are read as plain files (one pixel a point), so they are
// drawn at scale 1 and sit over the top of the avatar.
void makeHeadwearArt(BundleWriter& out, const std::vector<CardEntry>& cards);

std::vector<std::string> headwearTags(const std::vector<CardEntry>& cards);

constexpr int kHeadwearFrames = 10;
constexpr double kHeadwearSide = 100;

}  // namespace resgen
