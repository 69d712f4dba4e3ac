/*
 * Holds where the device is and which managers hear of its moves. A coordinate set in code comes
 * before the one in the settings, and setting or clearing it stops the settings from being read
 * from then on. A move only tells the managers; each fetches the position later through
 * currentLocation().
 */
#include "platform/media/location/LocationServices.h"

#include <cstdlib>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Singletons.h"
#include "platform/media/location/LocationManager.h"

namespace media {

std::shared_ptr<LocationServices> LocationServices::shared() { return fnd::Singletons::shared<LocationServices>(); }

void LocationServices::setCurrentCoordinate(Coordinate c) {
    coordinate_ = c;
    useSettings_ = false;
    // The loop runs over a copy, so remember() or forget() called meanwhile cannot invalidate it.
    auto managers = managers_;
    for (auto& weak : managers)
        if (auto m = weak.lock()) m->deviceMoved();
}

void LocationServices::remember(std::weak_ptr<LocationManager> manager) {
    // Dropping expired entries here keeps dead managers from piling up.
    std::erase_if(managers_, [](const auto& w) { return w.expired(); });
    managers_.push_back(std::move(manager));
}

void LocationServices::forget(const LocationManager* manager) {
    std::erase_if(managers_, [manager](const auto& w) {
        auto m = w.lock();
        return !m || m.get() == manager;
    });
}

std::optional<Location> LocationServices::currentLocation() const {
    std::optional<Coordinate> c = coordinate_;
    if (!c && useSettings_) {
        auto settings = fnd::Settings::shared();
        std::string lat = settings->get("location_latitude"), lon = settings->get("location_longitude");
        if (!lat.empty() && !lon.empty()) {
            char* endLat = nullptr;
            char* endLon = nullptr;
            double la = std::strtod(lat.c_str(), &endLat), lo = std::strtod(lon.c_str(), &endLon);
            // Both texts must be numbers to their last character: "31.2" is accepted, "31.2N"
            // leaves the position unknown.
            if (*endLat == '\0' && *endLon == '\0') c = Coordinate{la, lo};
        }
    }
    if (!c || !c->isValid()) return std::nullopt;
    Location l;
    l.coordinate = *c;
    l.timestamp = fnd::Clock::shared().now();
    return l;
}

}  // namespace media
