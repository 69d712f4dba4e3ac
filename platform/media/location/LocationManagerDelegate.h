#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/media/location/Location.h"

namespace media {

class LocationManager;

enum class AuthorizationStatus { NotDetermined, Restricted, Denied, AuthorizedAlways, AuthorizedWhenInUse };

// Every method is optional. The manager holds its delegate weakly and calls it on the main queue.
class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    // The newest fix and the one before it (the same fix for the first update).
    virtual void didUpdateToLocation(LocationManager&, const Location& /*newLocation*/, const Location& /*oldLocation*/) {}
    virtual void didUpdateLocations(LocationManager&, const std::vector<Location>& /*locations*/) {}
    virtual void didFailWithError(LocationManager&, const fnd::Error&) {}
    virtual void didChangeAuthorizationStatus(LocationManager&, AuthorizationStatus) {}
};

}  // namespace media
