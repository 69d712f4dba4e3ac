#pragma once

#include "platform/media/location/Location.h"

namespace media {

struct CoordinateSpan {
    double latitudeDelta = 0;   // degrees from the top edge to the bottom edge
    double longitudeDelta = 0;  // degrees from the left edge to the right edge
    bool operator==(const CoordinateSpan&) const = default;
};

// The part of the earth a map shows.
struct CoordinateRegion {
    Coordinate center;
    CoordinateSpan span;
    bool operator==(const CoordinateRegion&) const = default;

    bool isValid() const {
        return center.isValid() && span.latitudeDelta > 0 && span.longitudeDelta > 0 && span.latitudeDelta <= 180 &&
               span.longitudeDelta <= 360;
    }
};

// Metres along a meridian per degree of latitude, and along the parallel at `latitude` per
// degree of longitude.
double metresPerDegreeLatitude();
double metresPerDegreeLongitude(double latitude);

// A region of `latitudinalMetres` north to south and `longitudinalMetres` east to west.
CoordinateRegion coordinateRegionMakeWithDistance(Coordinate center, double latitudinalMetres,
                                                  double longitudinalMetres);

}  // namespace media
