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
// the placemark has neither. The answer comes on the main queue, never inside the call,
// also when the geocoder itself is dropped meanwhile.
class Geocoder {
public:
    using Completion = std::function<void(std::vector<Placemark> placemarks, fnd::MaybeError error)>;

    // One request at a time: a call while one is running answers (later) with kGeocodeBusy.
    void reverseGeocodeLocation(const Location& location, Completion completion);
    // The running request answers at once with kGeocodeCanceled.
    void cancelGeocode();
    bool isGeocoding() const { return pending_ && !pending_->done; }

    static constexpr int64_t kGeocodeBusy = 10;
    static constexpr int64_t kGeocodeCanceled = 11;

private:
    struct Pending {
        bool done = false;
        Completion completion;
    };
    std::shared_ptr<Pending> pending_;
};

}  // namespace media
