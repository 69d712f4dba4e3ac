#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/media/location/Location.h"
#include "platform/media/location/LocationManagerDelegate.h"

namespace media {

class LocationManager;

inline constexpr const char* kLocationErrorDomain = "LocationErrorDomain";
namespace location_error {
inline constexpr int64_t kLocationUnknown = 0;
inline constexpr int64_t kDenied = 1;
inline constexpr int64_t kGeocodeFoundNoResult = 8;
}  // namespace location_error

// The device's side of location: where the device is, what the person answered to the
// authorisation question, and whether fixes fail. The position comes from the settings
// "location_latitude" / "location_longitude" unless a test or the simulator sets one.
class LocationServices {
public:
    static std::shared_ptr<LocationServices> shared();

    bool locationServicesEnabled() const { return enabled_; }
    void setLocationServicesEnabled(bool e) { enabled_ = e; }

    AuthorizationStatus authorizationStatus() const { return status_; }
    // What the person answers when asked (granted unless a test says otherwise).
    void setAuthorizationAnswer(AuthorizationStatus answer) { answer_ = answer; }
    AuthorizationStatus authorizationAnswer() const { return answer_; }
    void setAuthorizationStatus(AuthorizationStatus s) { status_ = s; }

    // Nothing when no position is known (settings empty or unreadable).
    std::optional<Location> currentLocation() const;
    void setCurrentCoordinate(Coordinate c);
    void clearCurrentCoordinate() { coordinate_.reset(); useSettings_ = false; }
    // Fixes fail with this error while it is set.
    void setFailure(std::optional<fnd::Error> e) { failure_ = std::move(e); }
    const std::optional<fnd::Error>& failure() const { return failure_; }

    // Managers that update hear of every move of the device.
    void remember(std::weak_ptr<LocationManager> manager);
    void forget(const LocationManager* manager);

private:
    bool enabled_ = true;
    AuthorizationStatus status_ = AuthorizationStatus::NotDetermined;
    AuthorizationStatus answer_ = AuthorizationStatus::AuthorizedWhenInUse;
    std::optional<Coordinate> coordinate_;
    bool useSettings_ = true;
    std::optional<fnd::Error> failure_;
    std::vector<std::weak_ptr<LocationManager>> managers_;
};

}  // namespace media
