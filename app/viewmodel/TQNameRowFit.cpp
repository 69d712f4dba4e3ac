/*
 * Takes the missing width from name, tag and name floor in turn, carrying the rest of the cut
 * along.
 */
#include "app/viewmodel/TQNameRowFit.h"

#include <algorithm>

namespace tq {

TQNameRowFit TQNameRowFit::fit(double nameWidth, double tagWidth, double fixed, double room) {
    nameWidth = std::max(0.0, nameWidth);
    tagWidth = std::max(0.0, tagWidth);
    const double available = std::max(0.0, room - std::max(0.0, fixed));
    // Name 100, tag 60, fixed 20, room 120: cut is 60, the name gives 52, the tag 8, leaving 48
    // and 52.
    double cut = nameWidth + tagWidth - available;
    if (cut <= 0) return {nameWidth, tagWidth};
    const double floor = std::min(nameWidth, kNameFloor);
    const double fromName = std::min(cut, nameWidth - floor);
    cut -= fromName;
    const double fromTag = std::min(cut, tagWidth);
    cut -= fromTag;
    const double fromFloor = std::min(cut, floor);
    return {nameWidth - fromName - fromFloor, tagWidth - fromTag};
}

}  // namespace tq
