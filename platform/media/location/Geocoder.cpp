#include "platform/media/location/Geocoder.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/media/location/CityTable.h"
#include "platform/media/location/LocationServices.h"

namespace media {

namespace {
std::pair<std::vector<Placemark>, fnd::MaybeError> lookUp(const Location& location) {
    if (!location.coordinate.isValid())
        return {{}, fnd::Error(location_error::kGeocodeFoundNoResult, kLocationErrorDomain, "no such position")};
    auto match = CityTable::shared()->lookup(location.coordinate);
    std::optional<std::string> locality, code, country;
    if (match.city) locality = match.city->name;
    if (match.nearest) {
        code = match.nearest->country;
        country = countryName(*code);
    }
    return {{Placemark(location, locality, code, country)}, std::nullopt};
}
}  // namespace

void Geocoder::reverseGeocodeLocation(const Location& location, Completion completion) {
    if (pending_) {
        if (completion) {
            fnd::DispatchQueue::main()->async([completion] {
                completion({}, fnd::Error(kGeocodeBusy, kLocationErrorDomain, "a geocoding is already running"));
            });
        }
        return;
    }
    uint64_t request = nextRequest_++;
    pending_ = request;
    completion_ = std::move(completion);
    // The geocoder is kept alive until it has answered, as callers often drop it at once.
    auto self = shared_from_this();
    fnd::DispatchQueue::main()->async([self, request, location] {
        if (self->pending_ != request) return;
        self->pending_ = 0;
        auto done = std::move(self->completion_);
        self->completion_ = nullptr;
        auto [placemarks, error] = lookUp(location);
        if (done) done(std::move(placemarks), std::move(error));
    });
}

void Geocoder::cancelGeocode() {
    if (!pending_) return;
    pending_ = 0;
    auto done = std::move(completion_);
    completion_ = nullptr;
    if (done) done({}, fnd::Error(kGeocodeCanceled, kLocationErrorDomain, "geocoding cancelled"));
}

}  // namespace media
