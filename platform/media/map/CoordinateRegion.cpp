/*
 * Converts between metres and degrees, with a degree of longitude shrinking by the cosine of the
 * latitude.
 */
#include "platform/media/map/CoordinateRegion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace media {

double metresPerDegreeLatitude() { return 111320.0; }

double metresPerDegreeLongitude(double latitude) {
    // Never quite zero, so regions near the poles stay finite.
    return std::max(1.0, 111320.0 * std::cos(latitude * std::numbers::pi / 180));
}

CoordinateRegion coordinateRegionMakeWithDistance(Coordinate center, double latitudinalMetres,
                                                  double longitudinalMetres) {
    CoordinateRegion r;
    r.center = center;
    // Negative sizes become 0, a span that isValid() refuses. 11132 m gives 0.1 degrees of
    // latitude; the same width at latitude 60 gives 0.2 degrees of longitude.
    r.span.latitudeDelta = std::min(180.0, std::max(0.0, latitudinalMetres) / metresPerDegreeLatitude());
    r.span.longitudeDelta =
        std::min(360.0, std::max(0.0, longitudinalMetres) / metresPerDegreeLongitude(center.latitude));
    return r;
}

}  // namespace media
