#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/media/location/Geocoder.h"
#include "platform/media/location/LocationManager.h"
#include "platform/media/location/Placemark.h"

// Takes one location fix, turns it into place descriptions and hands them to a block (none
// when geocoding failed). It asks for no authorisation itself; without it no fix arrives.
class XHLocationHelper : public media::LocationManagerDelegate, public std::enable_shared_from_this<XHLocationHelper> {
public:
    using DidGetGeolocationsCompledBlock =
        std::function<void(const std::optional<std::vector<media::Placemark>>& placemarks)>;

    static std::shared_ptr<XHLocationHelper> init();
    ~XHLocationHelper() override;

    const std::shared_ptr<media::LocationManager>& locationManager() const { return locationManager_; }

    void getCurrentGeolocationsCompled(DidGetGeolocationsCompledBlock compled);

    void didUpdateToLocation(media::LocationManager& manager, const media::Location& newLocation,
                             const media::Location& oldLocation) override;
    void didFailWithError(media::LocationManager& manager, const fnd::Error& error) override;

private:
    void setup();

    std::shared_ptr<media::LocationManager> locationManager_;
    std::shared_ptr<media::Geocoder> geocoder_;
    DidGetGeolocationsCompledBlock didGetGeolocationsCompledBlock_;
};

using XHLocationHelperPtr = std::shared_ptr<XHLocationHelper>;
