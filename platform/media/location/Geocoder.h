#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/media/location/Location.h"
#include "platform/media/location/Placemark.h"

namespace media {

// Reverse geocoding from the bundled city table: the nearest city within its radius gives
// the locality; farther out the nearest city's country is still named; in the open sea
// the placemark has neither. The answer comes on the main queue, never inside the call.
class Geocoder : public std::enable_shared_from_this<Geocoder> {
public:
    using Completion = std::function<void(std::vector<Placemark> placemarks, fnd::MaybeError error)>;

    // One request at a time: a call while one is running answers at once with kGeocodeBusy.
    void reverseGeocodeLocation(const Location& location, Completion completion);
    void cancelGeocode();
    bool isGeocoding() const { return pending_ != 0; }

    static constexpr int64_t kGeocodeBusy = 10;
    static constexpr int64_t kGeocodeCanceled = 11;

private:
    uint64_t pending_ = 0;
    uint64_t nextRequest_ = 1;
    Completion completion_;
};

}  // namespace media
