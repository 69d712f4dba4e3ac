/*
 * Answers a reverse geocoding request from a block on the main queue, or inside cancelGeocode()
 * when that comes first. The geocoder and the block share one Pending record, and its done flag
 * decides which of the two answers. Each sets the flag and moves the completion out before calling
 * it, so a request is answered once at most.
 */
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
    // nearest is set whenever city is, so a locality comes with a country code; the country's name
    // stays absent for a code countryName() does not know.
    if (match.nearest) {
        code = match.nearest->country;
        country = countryName(*code);
    }
    return {{Placemark(location, locality, code, country)}, std::nullopt};
}
}  // namespace

void Geocoder::reverseGeocodeLocation(const Location& location, Completion completion) {
    if (isGeocoding()) {
        if (completion) {
            fnd::DispatchQueue::main()->async([completion] {
                completion({}, fnd::Error(kGeocodeBusy, kLocationErrorDomain, "a geocoding is already running"));
            });
        }
        return;
    }
    auto pending = std::make_shared<Pending>();
    pending->completion = std::move(completion);
    pending_ = pending;
    fnd::DispatchQueue::main()->async([pending, location] {
        if (pending->done) return;
        // Set before the completion runs, so the completion may start the next request without
        // being told the geocoder is busy.
        pending->done = true;
        auto done = std::move(pending->completion);
        pending->completion = nullptr;
        auto [placemarks, error] = lookUp(location);
        if (done) done(std::move(placemarks), std::move(error));
    });
}

void Geocoder::cancelGeocode() {
    if (!isGeocoding()) return;
    auto pending = pending_;
    pending->done = true;
    auto done = std::move(pending->completion);
    pending->completion = nullptr;
    if (done) done({}, fnd::Error(kGeocodeCanceled, kLocationErrorDomain, "geocoding cancelled"));
}

}  // namespace media
