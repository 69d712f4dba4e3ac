/*
 * Shows the place of a location message as one pin on a map. The map is added when the view loads;
 * the pin and the visible region follow on the first appearance, read from the message held at
 * that time. A missing message, a message without a location or an invalid coordinate leaves the
 * map as it is.
 */
#include "app/chatkit/XHDisplayLocationViewController.h"

#include <cstdio>

#include "app/chatkit/XHAnnotation.h"
#include "platform/foundation/StringTable.h"
#include "platform/media/map/CoordinateRegion.h"

namespace {
constexpr double kRegionRadius = 10;      // metres
constexpr double kVisibleDistance = 150;  // metres across and down
}  // namespace

XHDisplayLocationViewController::~XHDisplayLocationViewController() { mapView_.reset(); }

void XHDisplayLocationViewController::viewDidLoad() {
    XHBaseViewController::viewDidLoad();
    setTitle(fnd::localizedString("Location", "Location", "ParlanceString"));
    view()->addSubview(mapView());
}

std::shared_ptr<media::MapView> XHDisplayLocationViewController::mapView() {
    if (!mapView_) mapView_ = std::make_shared<media::MapView>(view()->frame());
    return mapView_;
}

void XHDisplayLocationViewController::viewDidAppear(bool animated) {
    XHBaseViewController::viewDidAppear(animated);
    // Once per screen: coming back from a pushed screen must not stack a second pin.
    if (locationsLoaded_) return;
    // Set before the attempt and whatever its outcome, so the message must be in place before the
    // first appearance; after that only a direct call to loadLocations adds a pin.
    locationsLoaded_ = true;
    loadLocations();
}

void XHDisplayLocationViewController::loadLocations() {
    if (!message_ || !message_->location()) return;
    media::Coordinate coordinate = message_->location()->coordinate;
    if (!coordinate.isValid()) return;
    char identifier[96];
    std::snprintf(identifier, sizeof identifier, "%f, %f", coordinate.latitude, coordinate.longitude);
    auto region = std::make_shared<media::CircularRegion>(media::CircularRegion{coordinate, kRegionRadius, identifier});
    auto annotation = XHAnnotation::initWithCLRegion(region, kAnnotationTitle, message_->geolocations());
    annotation->setCoordinate(region->center);
    annotation->setRadius(region->radius);
    mapView()->addAnnotation(annotation);
    // The region is centred on the pin, so the map reaches about 75 metres from it each way.
    mapView()->setRegion(media::coordinateRegionMakeWithDistance(coordinate, kVisibleDistance, kVisibleDistance), true);
}
