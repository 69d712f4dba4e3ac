/*
 * Passes fixes, failures and the authorisation answer to the delegate from blocks on the main
 * queue. Starting, a move of the device and the person's answer all lead to scheduleDelivery(),
 * which keeps at most one delivery queued. deliver() reads LocationServices when it runs, so
 * several quick moves give one update with the newest position.
 */
#include "platform/media/location/LocationManager.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/media/location/LocationServices.h"

namespace media {

namespace {
bool authorised(AuthorizationStatus s) {
    return s == AuthorizationStatus::AuthorizedAlways || s == AuthorizationStatus::AuthorizedWhenInUse;
}
}  // namespace

AuthorizationStatus LocationManager::authorizationStatus() { return LocationServices::shared()->authorizationStatus(); }

bool LocationManager::locationServicesEnabled() { return LocationServices::shared()->locationServicesEnabled(); }

void LocationManager::requestWhenInUseAuthorization() {
    auto services = LocationServices::shared();
    if (services->authorizationStatus() != AuthorizationStatus::NotDetermined) return;
    std::weak_ptr<LocationManager> weak = weak_from_this();
    fnd::DispatchQueue::main()->async([weak] {
        auto services = LocationServices::shared();
        // Two requests can both be queued while the status is undetermined; checking again keeps
        // the second from overwriting the first answer.
        if (services->authorizationStatus() == AuthorizationStatus::NotDetermined)
            services->setAuthorizationStatus(services->authorizationAnswer());
        auto self = weak.lock();
        if (!self) return;
        auto status = services->authorizationStatus();
        if (auto d = self->delegate()) d->didChangeAuthorizationStatus(*self, status);
        // deliver() gives up silently while the status is undetermined, so a manager already
        // updating needs this push to get its first fix or refusal.
        if (self->updating_) self->scheduleDelivery();
    });
}

void LocationManager::startUpdatingLocation() {
    if (updating_) return;
    updating_ = true;
    LocationServices::shared()->remember(weak_from_this());
    scheduleDelivery();
}

// A delivery already queued still runs, but deliver() sees the flag and does nothing.
void LocationManager::stopUpdatingLocation() { updating_ = false; }

void LocationManager::deviceMoved() {
    if (updating_) scheduleDelivery();
}

void LocationManager::scheduleDelivery() {
    if (deliveryPending_) return;
    deliveryPending_ = true;
    std::weak_ptr<LocationManager> weak = weak_from_this();
    fnd::DispatchQueue::main()->async([weak] {
        if (auto self = weak.lock()) {
            // Cleared before deliver(), so a move caused by the delegate's own callback can queue
            // another delivery.
            self->deliveryPending_ = false;
            self->deliver();
        }
    });
}

void LocationManager::deliver() {
    if (!updating_) return;
    auto keep = shared_from_this();
    auto services = LocationServices::shared();
    auto status = services->authorizationStatus();
    if (status == AuthorizationStatus::NotDetermined) return;  // waits for the answer
    std::optional<fnd::Error> error;
    // A refusal outranks a set failure, which outranks an unknown position.
    if (!services->locationServicesEnabled() || !authorised(status))
        error = fnd::Error(location_error::kDenied, kLocationErrorDomain, "location use not allowed");
    else if (services->failure())
        error = services->failure();
    std::optional<Location> fix;
    if (!error) {
        fix = services->currentLocation();
        if (!fix) error = fnd::Error(location_error::kLocationUnknown, kLocationErrorDomain, "position unknown");
    }
    if (error) {
        if (auto d = delegate()) d->didFailWithError(*this, *error);
        return;
    }
    // Measured from the last fix delivered, not the last one seen, so small moves add up: with a
    // filter of 100, a fix 60 m away is withheld and one 120 m away goes out.
    if (last_ && distanceFilter_ > 0 && fix->distanceFromLocation(*last_) < distanceFilter_) return;
    Location old = last_.value_or(*fix);
    last_ = fix;
    if (auto d = delegate()) {
        d->didUpdateLocations(*this, {*fix});
        // The first callback may have stopped the updates or changed the delegate, so both are
        // looked up again.
        if (!updating_) return;
        if (auto d2 = delegate()) d2->didUpdateToLocation(*this, *fix, old);
    }
}

}  // namespace media
