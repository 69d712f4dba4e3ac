#pragma once

#include <memory>
#include <optional>

#include "platform/media/location/Location.h"
#include "platform/media/location/LocationManagerDelegate.h"

namespace media {

inline constexpr double kLocationAccuracyBestForNavigation = -2;
inline constexpr double kLocationAccuracyBest = -1;
inline constexpr double kLocationAccuracyNearestTenMeters = 10;
inline constexpr double kLocationAccuracyHundredMeters = 100;
inline constexpr double kLocationAccuracyKilometer = 1000;
inline constexpr double kDistanceFilterNone = -1;

// Position updates from LocationServices. Updates and failures reach the (weak) delegate
// on the main queue, never inside the call that started them. No fix arrives before the
// person allowed location use; a refusal arrives as didFailWithError (kDenied).
class LocationManager : public std::enable_shared_from_this<LocationManager> {
public:
    LocationManager() = default;

    static AuthorizationStatus authorizationStatus();
    static bool locationServicesEnabled();

    void setDelegate(std::weak_ptr<LocationManagerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<LocationManagerDelegate> delegate() const { return delegate_.lock(); }

    double desiredAccuracy() const { return desiredAccuracy_; }
    void setDesiredAccuracy(double a) { desiredAccuracy_ = a; }
    double distanceFilter() const { return distanceFilter_; }
    void setDistanceFilter(double metres) { distanceFilter_ = metres; }

    // Asks the person once (while the status is undetermined); the answer arrives on the main queue.
    void requestWhenInUseAuthorization();
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdatingLocation() const { return updating_; }

    // The last fix delivered.
    const std::optional<Location>& location() const { return last_; }

    // LocationServices calls this when the device moved.
    void deviceMoved();

private:
    void scheduleDelivery();
    void deliver();

    std::weak_ptr<LocationManagerDelegate> delegate_;
    double desiredAccuracy_ = kLocationAccuracyBest;
    double distanceFilter_ = kDistanceFilterNone;
    bool updating_ = false;
    bool deliveryPending_ = false;
    std::optional<Location> last_;
};

}  // namespace media
