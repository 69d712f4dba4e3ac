#pragma once

#include <string>
#include <vector>

#include "tools/resgen/CardCatalogue.h"

namespace resgen {

// Contact sheets of what is in the bundle's image folder, for looking at the art as a whole:
// "cards" (every face and figure), "icons" (the small pictures at both scales) and
// "headwear" (every frame of every headwear over a figure), "themes", "activity-themes" and
// "photos". Written as one PNG.
bool writeSheet(const std::string& kind, const std::string& imageFolder, const std::vector<CardEntry>& cards,
                const std::string& file);

}  // namespace resgen
