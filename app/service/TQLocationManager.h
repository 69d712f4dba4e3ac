#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/media/location/Geocoder.h"
#include "platform/media/location/LocationManager.h"
#include "platform/media/location/LocationManagerDelegate.h"

// Takes the device's place once per activation of the application: the first location that
// reverse-geocodes to a placemark sets the signed-in user's city (saved only when it changed)
// and the shared place string (the city inside China, else the country code), then stops.
class TQLocationManager : public media::LocationManagerDelegate,
                          public std::enable_shared_from_this<TQLocationManager> {
public:
    // A manager that has started updates (the application delegate keeps it until the next
    // activation).
    static std::shared_ptr<TQLocationManager> init();
    TQLocationManager() = default;
    ~TQLocationManager() override;

    void didUpdateToLocation(media::LocationManager& manager, const media::Location& newLocation,
                             const media::Location& oldLocation) override;

    const std::optional<media::Location>& location() const { return location_; }
    void setLocation(std::optional<media::Location> v) { location_ = std::move(v); }
    bool isUpdating() const { return manager_ && manager_->isUpdatingLocation(); }

private:
    void start();
    void placemarksFound(const std::vector<media::Placemark>& placemarks);

    std::shared_ptr<media::LocationManager> manager_;
    std::optional<media::Location> location_;
};
