/*
 * Gets one location fix and looks up its placemarks for a stored callback. A request starts the
 * location manager, the first update stops it and hands the fix to a geocoder, and the geocoder's
 * answer goes to the callback.
 */
#include "app/chatkit/XHLocationHelper.h"

namespace {
constexpr double kDistanceFilter = 5;  // metres
}

std::shared_ptr<XHLocationHelper> XHLocationHelper::init() {
    auto helper = std::make_shared<XHLocationHelper>();
    // Runs after make_shared because weak_from_this is still empty inside a constructor.
    helper->setup();
    return helper;
}

XHLocationHelper::~XHLocationHelper() {
    if (locationManager_) {
        locationManager_->stopUpdatingLocation();
        locationManager_->setDelegate({});
    }
    locationManager_.reset();
    didGetGeolocationsCompledBlock_ = nullptr;
}

void XHLocationHelper::setup() {
    locationManager_ = std::make_shared<media::LocationManager>();
    locationManager_->setDelegate(weak_from_this());
    locationManager_->setDesiredAccuracy(media::kLocationAccuracyBest);
    locationManager_->setDistanceFilter(kDistanceFilter);
}

void XHLocationHelper::getCurrentGeolocationsCompled(DidGetGeolocationsCompledBlock compled) {
    // Stored before updates start, so an early fix finds it. A second request replaces the block
    // of the first.
    didGetGeolocationsCompledBlock_ = std::move(compled);
    locationManager_->startUpdatingLocation();
}

void XHLocationHelper::didUpdateToLocation(media::LocationManager& manager, const media::Location& newLocation,
                                           const media::Location&) {
    // One fix is all that is wanted.
    manager.stopUpdatingLocation();
    // Held as a member so the geocoder outlives this call while the lookup runs.
    geocoder_ = std::make_shared<media::Geocoder>();
    // The helper owns the geocoder, so a strong capture in its callback could keep both alive.
    std::weak_ptr<XHLocationHelper> weak = weak_from_this();
    geocoder_->reverseGeocodeLocation(newLocation, [weak](std::vector<media::Placemark> placemarks,
                                                          fnd::MaybeError error) {
        auto self = weak.lock();
        if (!self) return;
        auto block = self->didGetGeolocationsCompledBlock_;
        if (!block) return;
        // A failed lookup is reported as nullopt, which sets it apart from a list of placemarks.
        if (error)
            block(std::nullopt);
        else
            block(std::move(placemarks));
    });
}

void XHLocationHelper::didFailWithError(media::LocationManager& manager, const fnd::Error&) {
    manager.stopUpdatingLocation();
}
