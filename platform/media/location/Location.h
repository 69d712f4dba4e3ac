#pragma once

#include <cmath>

namespace media {

// A latitude/longitude pair in degrees.
struct Coordinate {
    double latitude = 0;
    double longitude = 0;
    bool isValid() const {
        return std::isfinite(latitude) && std::isfinite(longitude) && latitude >= -90 && latitude <= 90 &&
               longitude >= -180 && longitude <= 180;
    }
    bool operator==(const Coordinate&) const = default;
};

// One position fix of the device.
struct Location {
    Coordinate coordinate;
    double horizontalAccuracy = 5;  // metres; negative means invalid
    double timestamp = 0;           // seconds since 1970
    bool operator==(const Location&) const = default;

    // Great-circle distance in metres (haversine on a sphere of the earth's mean radius).
    double distanceFromLocation(const Location& other) const;
};

double distanceMetres(Coordinate a, Coordinate b);

}  // namespace media
