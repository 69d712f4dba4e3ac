/*
 * Computes the distance along the earth's surface between two coordinates given in degrees.
 */
#include "platform/media/location/Location.h"

namespace media {

double distanceMetres(Coordinate a, Coordinate b) {
    constexpr double kEarthRadius = 6371000.0;
    constexpr double kRad = M_PI / 180.0;
    double dLat = (b.latitude - a.latitude) * kRad;
    double dLon = (b.longitude - a.longitude) * kRad;
    double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
               std::cos(a.latitude * kRad) * std::cos(b.latitude * kRad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can push h just above 1 for opposite points, where asin gives NaN; the cap gives
    // half the circumference, about 20015 km.
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

double Location::distanceFromLocation(const Location& other) const {
    return distanceMetres(coordinate, other.coordinate);
}

}  // namespace media
