#pragma once

#include <string>

#include "platform/media/location/Location.h"

namespace media {

// A circle on the earth: a centre, a radius in metres and an identifier.
struct CircularRegion {
    Coordinate center;
    double radius = 0;
    std::string identifier;

    bool containsCoordinate(Coordinate c) const { return distanceMetres(center, c) <= radius; }
};

}  // namespace media
