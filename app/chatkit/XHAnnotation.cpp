/*
 * Fills an annotation from a circular region and brackets radius changes with observer calls.
 */
#include "app/chatkit/XHAnnotation.h"

std::shared_ptr<XHAnnotation> XHAnnotation::initWithCLRegion(std::shared_ptr<media::CircularRegion> newRegion,
                                                             std::string title, std::string subtitle) {
    auto annotation = std::make_shared<XHAnnotation>();
    // Without a region the coordinate and radius keep their defaults.
    if (newRegion) {
        annotation->coordinate_ = newRegion->center;
        annotation->radius_ = newRegion->radius;
    }
    annotation->region_ = std::move(newRegion);
    annotation->title_ = std::move(title);
    annotation->subtitle_ = std::move(subtitle);
    return annotation;
}

void XHAnnotation::setRadius(double radius) {
    // The observer still reads the old radius during this call.
    if (observer_) observer_("subtitle", true);
    radius_ = radius;
    if (observer_) observer_("subtitle", false);
}
